// The session monitor's window: its controls, the lazy reading of its pages, the session
// filter with its history, and the commands on the selected session.
#include "dba/SessionMonitor.h"

#include "components/EditorEx.h"
#include "components/ListViewEx.h"
#include "components/WindowHelpers.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/Lookups.h"
#include "core/PrivilegeActions.h"
#include "core/PrivilegeReaders.h"
#include "core/Settings.h"
#include "core/SettingsHistory.h"
#include "core/SettingsOutput.h"
#include "dba/TkprofWizard.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/ReadOnlyEditorMenu.h"
#include "shell/WindowOpeners.h"

#include <QStyle>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// Shows the sessions of an Oracle instance in upper tabs and the details of the selected session
// in lower tabs, reading a page only when it is first needed. Two sets of flags, one per upper
// list and one per lower page, record what has been read; selecting another row or refreshing
// clears flags, and the page loaders then run again. Commands take the SID and serial number from
// the first two columns of the current list and reread the list after a successful kill. Controls
// must be built before the form's setup runs, since the setup fills them and reads the first list.
// One window exists at a time, reached through this pointer.
TfrmSessionInfo* frmSessionInfo = nullptr;

namespace {

// Section under which the window's placement is both loaded and saved; the two calls have to use
// the same name.
const QString kSessionMonitorSection = QStringLiteral("SessionInfo");

// Builds a list without a parent; the caller hands it to a tab, a splitter or a page layout, and
// that container takes ownership. Extended selection lets several rows be marked for copying,
// which is why the session commands check for exactly one row themselves.
TListViewEx* sessionMonitorMakeList(const QStringList& columns)
{
    auto* list = new TListViewEx();
    list->setColumnCount(int(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(false);
    list->header()->setDefaultSectionSize(90);
    // Every heading shows whole: a column is at least as wide as its heading.
    const QFontMetrics metrics(list->header()->font());
    // The 20 pixels leave room around the heading text: a heading 100 pixels wide gives a column
    // of 120, one of 50 pixels falls back to the minimum of 90.
    for (int c = 0; c < columns.size(); ++c)
        list->setColumnWidth(c, std::max(90, metrics.horizontalAdvance(columns[c]) + 20));
    return list;
}

// Puts an optional strip of controls above a list. The strip keeps its natural height, and the
// stretch of 1 gives the list all remaining space; a null strip leaves the list alone on the page.
QWidget* pageWith(QWidget* top, QWidget* body)
{
    auto* page = new QWidget();
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    if (top) box->addWidget(top);
    box->addWidget(body, 1);
    return page;
}

QToolButton* sessionMonitorToolButton(const QString& text, const QString& hint)
{
    auto* b = new QToolButton();
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The images of the session lists: 0 a session, 1 a killed one, 2 the program's own,
// 3 a statement, 4 a statistic.
QIcon SessionImage(int index)
{
    // Drawn at the first call and kept for the rest of the run. The first call must come after the
    // application object exists, because pixmaps cannot be made before it.
    static QList<QIcon> images;
    if (images.isEmpty()) {
        const QColor colours[] = {QColor(0x60, 0x70, 0x80), QColor(0xc0, 0x20, 0x20),
                                  QColor(0x20, 0x40, 0xe0), QColor(0x20, 0x90, 0x40),
                                  QColor(0xc0, 0x90, 0x20)};
        for (int k = 0; k < 5; ++k) {
            QPixmap pm(16, 16);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(colours[k].darker());
            p.setBrush(colours[k]);
            // The first three images share the same head and shoulders and differ by colour, so
            // the order of the colour table has to match the image numbers.
            if (k <= 2) {
                p.drawEllipse(QRectF(5, 1, 6, 6));
                p.drawRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
                // The red cross goes over the finished figure, so it has to be drawn last.
                if (k == 1) {
                    p.setPen(QPen(Qt::red, 2));
                    p.drawLine(2, 2, 14, 14);
                    p.drawLine(14, 2, 2, 14);
                }
            } else if (k == 3) {
                p.drawRect(QRectF(2, 2, 12, 12));
                p.setPen(Qt::white);
                // Gives three text lines, at heights 5, 8 and 11, inside the square.
                for (int y = 5; y < 13; y += 3)
                    p.drawLine(4, y, 12, y);
            } else {
                p.drawRect(QRectF(2, 9, 3, 5));
                p.drawRect(QRectF(6, 5, 3, 9));
                p.drawRect(QRectF(10, 2, 3, 12));
            }
            images << QIcon(pm);
        }
    }
    // An index outside 0 to 4 yields an empty icon instead of failing.
    return images.value(index);
}

// The controls come first because FormCreate fills them, and FormCreate ends with the first read
// of the session list, so the window already holds data when it is shown.
TfrmSessionInfo::TfrmSessionInfo(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    // Before the task bar takes the window's icon for its tab.
    setWindowIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    frmSessionInfo = this;
    setObjectName(QStringLiteral("frmSessionInfo"));
    buildControls();
    FormCreate();
}

TfrmSessionInfo::~TfrmSessionInfo()
{
    // Called here while the child controls still exist; Qt deletes them later, in the base class's
    // destructor. The placement and the history are saved in this call.
    FormDestroy();
    // Cleared only when it still points at this window, so that a pointer set by another instance
    // survives.
    if (frmSessionInfo == this) frmSessionInfo = nullptr;
}

// Creates the controls and then connects them. The tabs are filled before their change signals are
// connected, so adding the first tab does not start a read from the database.
void TfrmSessionInfo::buildControls()
{
    auto* base = new QWidget();
    auto* outer = new QVBoxLayout(base);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    // the tool bar
    auto* pnlButtons = new QWidget();
    auto* bar = new QHBoxLayout(pnlButtons);
    bar->setContentsMargins(0, 0, 0, 0);
    btnRefresh = sessionMonitorToolButton(QStringLiteral("更新"), QStringLiteral("最新の情報に更新 (F5)"));
    btnShowEditor =
        sessionMonitorToolButton(QStringLiteral("エディタ"), QStringLiteral("エディタ・ペインを表示/非表示"));
    btnShowEditor->setCheckable(true);
    btnShowEditor->setChecked(true);
    // The editor pane belongs to the SQL history page. The window starts on the cursor page, so
    // the button waits until the lower tab with index 1 is chosen.
    btnShowEditor->setEnabled(false);
    btnEnd = sessionMonitorToolButton(QStringLiteral("終了(&E)"), QString());
    bar->addWidget(btnRefresh);
    bar->addWidget(btnShowEditor);
    bar->addStretch(1);
    bar->addWidget(btnEnd);
    outer->addWidget(pnlButtons);

    // the upper lists
    const QString sid = QStringLiteral("SID"), serial = QStringLiteral("Serial#");
    // SID and serial number must stay the first two columns of all five upper lists, because
    // SelectedSession reads them by position whichever list is in front.
    lvSession = sessionMonitorMakeList({sid, serial, QStringLiteral("状態"), QStringLiteral("ユーザー名"),
                                        QStringLiteral("スキーマ"), QStringLiteral("OS ユーザー"),
                                        QStringLiteral("マシン名"), QStringLiteral("端末"),
                                        QStringLiteral("プログラム"), QStringLiteral("コマンド"),
                                        QStringLiteral("ログイン時刻"), QStringLiteral("無動作時間(秒）")});
    lvLockInfo = sessionMonitorMakeList({sid, serial, "User Name", "OS User", "Program", "Address",
                                         "SQL Hash", "Lock Type", "Lock Mode", "Request Type", "Lock ID1",
                                         "Lock ID2", "DB User", "Object Name"});
    lvAccess = sessionMonitorMakeList({sid, serial, "User", "DB User", "OS User", "Status", "Terninal Name",
                                       "PTYPE", "Schema", "Object", "Object Type", "SQL Hash"});
    lvBlocklock = sessionMonitorMakeList({sid,
                                          serial,
                                          "Waiting Serial#",
                                          "Blocking Oracle User",
                                          "DB User",
                                          "Waiting Oracle User",
                                          "Waiting DB User",
                                          "Block SID",
                                          "Wait SID",
                                          "Address",
                                          "Waiting Address",
                                          "SQL Hash",
                                          "Waiting SQL Hash",
                                          "Blocking App",
                                          "Waiting App",
                                          "Blocking Machine",
                                          "Waiting Machine",
                                          "Blocking OS User",
                                          "Waiting OS User",
                                          "Lock Type",
                                          "Waiting Lock Type",
                                          "Lock Mode",
                                          "Waiting Lock Mode",
                                          "Lock Request",
                                          "Waiting Lock Request",
                                          "Lock ID1",
                                          "Lock ID2",
                                          "UserName",
                                          "ObjectName"});
    lvRollbackSegment = sessionMonitorMakeList({sid,
                                                serial,
                                                "RBS",
                                                "Trans Status",
                                                "Status",
                                                "Parallel?",
                                                "Trans START Time",
                                                "Last Call",
                                                "Oracle User",
                                                "Machine",
                                                "Program",
                                                "Module",
                                                "OS User",
                                                "Block ID",
                                                "Undo blocks Used",
                                                "Noundo Trans",
                                                "Undo Records",
                                                "Logical IO",
                                                "Physical IO",
                                                "Consistent Gets",
                                                "Consistent Change",
                                                "Audsid",
                                                "DB User",
                                                "SQL Hash"});

    auto* pnlSessionButtons = new QWidget();
    auto* sb = new QHBoxLayout(pnlSessionButtons);
    sb->setContentsMargins(0, 0, 0, 0);
    btnKillSession = sessionMonitorToolButton(QStringLiteral("切断"), QStringLiteral("セッションの切断"));
    DeletePopup = new QMenu(this);
    btnKillNow = DeletePopup->addAction(QStringLiteral("即時(&I)"));
    btnKillAfter = DeletePopup->addAction(QStringLiteral("トランザクション後(&T)"));
    btnKillSession->setMenu(DeletePopup);
    // The button has no action of its own: a click opens the menu, where the kind of disconnection
    // has to be chosen.
    btnKillSession->setPopupMode(QToolButton::InstantPopup);
    btnTraceOn = sessionMonitorToolButton(QStringLiteral("トレース開始"), QStringLiteral("トレース開始"));
    btnTraceOff = sessionMonitorToolButton(QStringLiteral("トレース終了"), QStringLiteral("トレース終了"));
    btnExeFilter = sessionMonitorToolButton(QStringLiteral("フィルタ"), QStringLiteral("フィルタを使う..."));
    cbBackground = new QCheckBox(QStringLiteral("バックグラウンドセッション除外"));
    cbInactive = new QCheckBox(QStringLiteral("無効セッションを除く"));
    // The element type is spelled out because the controls are of different classes and the
    // compiler could not deduce a common pointer type.
    for (QWidget* w : std::initializer_list<QWidget*>{btnKillSession, btnTraceOn, btnTraceOff, btnExeFilter,
                                                      cbBackground, cbInactive})
        sb->addWidget(w);
    sb->addStretch(1);

    // The order of these tabs is the page number used by SessionList, by the switch in
    // ShowSessionPage and by the loaded flags. A tab moved here has to move in those places too.
    pcSessionList = new QTabWidget();
    pcSessionList->addTab(pageWith(pnlSessionButtons, lvSession), QStringLiteral(" セッション "));
    pcSessionList->addTab(lvLockInfo, QStringLiteral(" すべてのロック "));
    pcSessionList->addTab(lvAccess, QStringLiteral(" アクセス "));
    pcSessionList->addTab(lvBlocklock, QStringLiteral(" ブロック・ロック "));
    pcSessionList->addTab(lvRollbackSegment, QStringLiteral(" ロールバックセグメント(RBS)使用 "));

    // the lower pages
    lvCursor = sessionMonitorMakeList({QStringLiteral("セッション・アドレス"), QStringLiteral("ユーザー名"),
                                       QStringLiteral("アドレス"), QStringLiteral("SQLハッシュ値"),
                                       QStringLiteral("SQL文(60文字)")});
    // The statement column holds its 60 characters whole.
    lvCursor->setColumnWidth(4, lvCursor->fontMetrics().horizontalAdvance(QString(60, u'M')) + 16);
    lvSQLText = sessionMonitorMakeList(
        {QStringLiteral("SQLテキスト"), QStringLiteral("作成時間"), QStringLiteral("処理行数"),
         QStringLiteral("実行回数"), QStringLiteral("実行モード"), QStringLiteral("ロード回数"),
         QStringLiteral("ディスク読取数"), QStringLiteral("取得バッファ数"), QStringLiteral("ハッシュ値"),
         QStringLiteral("アドレス"), QStringLiteral("SQL識別子")});
    lvSQLText->setColumnWidth(0, 260);
    SQLText = new TEditorEx();
    SQLText->setReadOnly(true);
    // The editor is read-only and gets a menu suited to that; the lists of the lower pages share
    // ValuePopup instead.
    SQLTextMenu = new zelvar::shell::ReadOnlyEditorMenu(SQLText);
    SQLSplitter = new QSplitter(Qt::Vertical);
    SQLSplitter->addWidget(lvSQLText);
    SQLSplitter->addWidget(SQLText);
    lvStatistics =
        sessionMonitorMakeList({QStringLiteral("名前"), QStringLiteral("統計番号"), QStringLiteral("値")});
    lvStatistics->setColumnWidth(0, 260);
    auto* statTop = new QWidget();
    auto* st = new QHBoxLayout(statTop);
    st->setContentsMargins(0, 0, 0, 0);
    InpFilter = new QLineEdit();
    btnFilter = sessionMonitorToolButton(QStringLiteral("絞込み"), QStringLiteral("統計名の絞込み検索"));
    st->addWidget(InpFilter, 1);
    st->addWidget(btnFilter);
    lvUsedObjects =
        sessionMonitorMakeList({QStringLiteral("使用中のオブジェクト"), QStringLiteral("所有者")});
    lvUsedObjects->setColumnWidth(0, 220);
    cbinclude = new QCheckBox(QStringLiteral("SYS/PUBLIC以外を表示"));
    // Starts checked, so the first read of the used objects already passes the restriction to
    // LoadUsedObjects.
    cbinclude->setChecked(true);
    lvSessionInfo = sessionMonitorMakeList({QStringLiteral("名前"), QStringLiteral("値")});
    lvProcessInfo = sessionMonitorMakeList({QStringLiteral("名前"), QStringLiteral("値")});
    for (TListViewEx* l : {lvSessionInfo, lvProcessInfo})
        l->setColumnWidth(0, 200);
    lvEventInfo = sessionMonitorMakeList(
        {QStringLiteral("SID"), QStringLiteral("イベント"), QStringLiteral("待機合計回数"),
         QStringLiteral("タイムアウト合計回数"), QStringLiteral("待機時間合計"),
         QStringLiteral("平均待機時間"), QStringLiteral("最大待機時間")});
    lvEventInfo->setColumnWidth(1, 220);
    lvWaitInfo =
        sessionMonitorMakeList({"SID", "SEQ#", QStringLiteral("イベント"), "P1TEXT", "P1", "P1RAW", "P2TEXT",
                                "P2", "P2RAW", "P3TEXT", "P3", "P3RAW", QStringLiteral("待機時間"),
                                QStringLiteral("待機秒"), QStringLiteral("待機状態")});
    lvWaitInfo->setColumnWidth(2, 220);

    // The tab order is again the page number: ValueList, the switch in ShowDetailPage and the
    // detail flags rely on it, and the fixed tests for 1 (SQL history), 2 (statistics) and 3 (used
    // objects) do as well.
    pcValue = new QTabWidget();
    pcValue->addTab(lvCursor, QStringLiteral(" カーソル "));
    pcValue->addTab(SQLSplitter, QStringLiteral("SQL履歴 "));
    pcValue->addTab(pageWith(statTop, lvStatistics), QStringLiteral(" 統計情報 "));
    pcValue->addTab(pageWith(cbinclude, lvUsedObjects), QStringLiteral(" 使用中のオブジェクト "));
    pcValue->addTab(lvSessionInfo, QStringLiteral(" セッション情報 "));
    pcValue->addTab(lvProcessInfo, QStringLiteral(" プロセス情報 "));
    pcValue->addTab(lvEventInfo, QStringLiteral(" イベント "));
    pcValue->addTab(lvWaitInfo, QStringLiteral(" 待機 "));

    HSplitter = new QSplitter(Qt::Vertical);
    HSplitter->addWidget(pcSessionList);
    HSplitter->addWidget(pcValue);
    outer->addWidget(HSplitter, 1);
    setWidget(base);

    // the filter pop-up
    FilterPopup = new TPopupPanel(this);
    auto* fp = new QHBoxLayout(FilterPopup);
    fp->setContentsMargins(6, 6, 6, 6);
    cbUsesFilter = new QCheckBox(QStringLiteral("フィルタを使う："));
    cbFilter1 = new QComboBox();
    // ApplyFilter stores the position of the chosen entry, not its text, as the filter column: 0
    // is the user name, 5 the program. Changing the order changes what a stored position means.
    cbFilter1->addItems({QStringLiteral("ユーザー名"), QStringLiteral("スキーマ"),
                         QStringLiteral("OSユーザー"), QStringLiteral("マシン名"), QStringLiteral("端末"),
                         QStringLiteral("プログラム")});
    cbFilter2 = new QComboBox();
    cbFilter2->setEditable(true);
    cbFilter2->setMinimumWidth(160);
    // Enter must not add typed text to the box by itself; RememberSessionFilter maintains the
    // entries, with duplicates removed and a limit on their number.
    cbFilter2->setInsertPolicy(QComboBox::NoInsert);
    btnExeFilter1 = new QToolButton();
    btnExeFilter1->setText(QStringLiteral("適用"));
    fp->addWidget(cbUsesFilter);
    fp->addWidget(cbFilter1);
    fp->addWidget(cbFilter2);
    fp->addWidget(btnExeFilter1);
    FilterPopup->hide();

    // the pop-up menus
    SessionPopup = new QMenu(this);
    auto* killMenu = new QMenu(QStringLiteral("切断(&K)"), SessionPopup);
    miKillNow = killMenu->addAction(QStringLiteral("即時(&I)"));
    miKillAfter = killMenu->addAction(QStringLiteral("トランザクション後(&T)"));
    miKill = SessionPopup->addMenu(killMenu);
    // Separators carry no text, so they are given object names by which they can be found.
    SessionPopup->addSeparator()->setObjectName(QStringLiteral("N1"));
    miTraceOn = SessionPopup->addAction(QStringLiteral("トレース開始(&S)"));
    miTraceOff = SessionPopup->addAction(QStringLiteral("トレース終了(&E)"));
    miTraceShow = SessionPopup->addAction(QStringLiteral("トレースの表示(&V)..."));
    SessionPopup->addSeparator()->setObjectName(QStringLiteral("N2"));
    QAction* selectAll = SessionPopup->addAction(QStringLiteral("すべてを選択"));
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    QAction* copyList = SessionPopup->addAction(QStringLiteral("リストのコピー"));
    copyList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // The list is looked up when the command runs, not when the menu is built, since one menu
    // serves all five upper lists.
    connect(selectAll, &QAction::triggered, this, [this] { CurrentSessionList()->selectAll(); });
    connect(copyList, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewText(CurrentSessionList());
    });
    ValuePopup = new QMenu(this);
    QAction* toEditor = ValuePopup->addAction(QStringLiteral("SQLエディタに送る(&N)"));
    QAction* copyTexts = ValuePopup->addAction(QStringLiteral("SQLテキストのコピー(&C)"));
    QAction* valueAll = ValuePopup->addAction(QStringLiteral("すべてを選択"));
    QAction* valueCopy = ValuePopup->addAction(QStringLiteral("リストのコピー(&L)"));
    // The actions are local variables of this method, so the lambda copies their pointers;
    // references would dangle once buildControls has returned.
    connect(ValuePopup, &QMenu::aboutToShow, this, [=, this] {
        const bool history = pcValue->currentIndex() == 1;
        toEditor->setEnabled(history);
        copyTexts->setEnabled(history);
        TListViewEx* list = ValueList(pcValue->currentIndex());
        // Offered while at least one row is unselected. With 10 rows and 9 selected it is enabled;
        // with all 10 selected, or with an empty list, it is not.
        valueAll->setEnabled(list && list->selectedItems().size() < list->topLevelItemCount());
        valueCopy->setEnabled(list && !list->selectedItems().isEmpty());
    });
    connect(toEditor, &QAction::triggered, this, [this] { SendToEditors(); });
    connect(copyTexts, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewCaptions(lvSQLText);
    });
    connect(valueAll, &QAction::triggered, this, [this] {
        if (TListViewEx* l = ValueList(pcValue->currentIndex())) l->selectAll();
    });
    connect(valueCopy, &QAction::triggered, this, [this] {
        if (TListViewEx* l = ValueList(pcValue->currentIndex()); l && frmMain) frmMain->CopyListViewText(l);
    });

    // events
    for (int k = 0; k < 5; ++k) {
        TListViewEx* l = SessionList(k);
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is prepared at each request because the page, the selection and the trace
        // permission decide which commands it shows. The position comes relative to the viewport,
        // hence the mapping through it.
        connect(l, &QWidget::customContextMenuRequested, this, [this, l](const QPoint& at) {
            PrepareSessionPopup();
            SessionPopup->popup(l->viewport()->mapToGlobal(at));
        });
        connect(l, &QTreeWidget::itemSelectionChanged, this, [this] { SessionListChanged(); });
    }
    for (int k = 0; k < 8; ++k) {
        TListViewEx* l = ValueList(k);
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(l, &QWidget::customContextMenuRequested, this,
                [this, l](const QPoint& at) { ValuePopup->popup(l->viewport()->mapToGlobal(at)); });
    }
    // Changing the upper tab may read a list and then, through ShowSessionPage, the lower page for
    // the row selected there.
    connect(pcSessionList, &QTabWidget::currentChanged, this, [this] {
        btnShowEditor->setEnabled(pcValue->currentIndex() == 1);
        ShowSessionPage();
    });
    connect(pcValue, &QTabWidget::currentChanged, this, [this] {
        btnShowEditor->setEnabled(pcValue->currentIndex() == 1);
        ShowDetailPage();
    });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshPages(); });
    connect(btnEnd, &QToolButton::clicked, this, [this] { close(); });
    // Only the text pane is hidden; the statement list above it in the splitter stays and takes
    // the space.
    connect(btnShowEditor, &QToolButton::clicked, this,
            [this] { SQLText->setVisible(!SQLText->isVisible()); });
    // Listening to clicked, not toggled, keeps this to the user's own clicks: when FormShow sets
    // the boxes from the options, no read is started from here.
    connect(cbBackground, &QCheckBox::clicked, this, [this] { RefreshPages(); });
    connect(cbInactive, &QCheckBox::clicked, this, [this] { RefreshPages(); });
    connect(btnKillNow, &QAction::triggered, this, [this] { KillSelected(true); });
    connect(btnKillAfter, &QAction::triggered, this, [this] { KillSelected(false); });
    connect(miKillNow, &QAction::triggered, this, [this] { KillSelected(true); });
    connect(miKillAfter, &QAction::triggered, this, [this] { KillSelected(false); });
    connect(btnTraceOn, &QToolButton::clicked, this, [this] { TraceSelected(true); });
    connect(btnTraceOff, &QToolButton::clicked, this, [this] { TraceSelected(false); });
    connect(miTraceOn, &QAction::triggered, this, [this] { TraceSelected(true); });
    connect(miTraceOff, &QAction::triggered, this, [this] { TraceSelected(false); });
    connect(miTraceShow, &QAction::triggered, this, [this] { ShowTraceSelected(); });
    connect(btnExeFilter, &QToolButton::clicked, this, [this] {
        const QPoint at = btnExeFilter->mapToGlobal(QPoint(btnExeFilter->width(), 0));
        FilterPopup->Popup(at.x(), at.y());
    });
    connect(btnExeFilter1, &QToolButton::clicked, this, [this] { ApplyFilter(); });
    // The entry for clearing sits in the list among the filter texts. The signal fires for choices
    // made by the user only, so filling the box from code cannot clear the history.
    connect(cbFilter2, &QComboBox::activated, this, [this](int index) {
        if (cbFilter2->itemText(index) == zelvar::core::FilterClearItem) ClearFilterHistory();
    });
    connect(btnFilter, &QToolButton::clicked, this, [this] {
        // Without dropping the flag, ShowDetailPage would find the statistics already read and
        // return without applying the new filter text.
        FDetailLoaded[2] = false;
        ShowDetailPage();
    });
    connect(cbinclude, &QCheckBox::clicked, this, [this] {
        // The check box is an argument of the read itself, so the list has to be fetched again
        // when it changes.
        FDetailLoaded[3] = false;
        ShowDetailPage();
    });
    connect(lvSQLText, &QTreeWidget::itemSelectionChanged, this, [this] { SqlTextRowChanged(); });
    InpFilter->installEventFilter(this);
    cbFilter2->installEventFilter(this);
    HSplitter->setStretchFactor(0, 1);
    HSplitter->setStretchFactor(1, 1);
}

// Brings the window to its starting state and reads the first page. The flags are reset and the
// check boxes set before ShowSessionPage, since its loaders run at once; the saved placement and
// the base class's part come after the data.
void TfrmSessionInfo::FormCreate()
{
    QString caption = QStringLiteral("セッション管理");
    caption += QStringLiteral(" - ") + CurrentUser;
    if (ReadOnlyLogon) caption += QStringLiteral(" [読み取り専用]");
    setWindowTitle(caption);
    FStatements.clear();
    SessionFilterHistory.clear();
    FListLoaded.fill(false);
    FDetailLoaded.fill(false);
    FFilterOn = false;
    FFilterColumn = -1;
    LoadSessionFilterItems();
    cbFilter2->addItems(SessionFilterHistory);
    // Adding items to an empty box selects the first one, so the text is cleared to start without
    // a filter value.
    cbFilter2->setCurrentText(QString());
    pcSessionList->setCurrentIndex(0);
    pcValue->setCurrentIndex(0);
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(SQLText);
    cbBackground->blockSignals(true);
    cbInactive->blockSignals(true);
    cbBackground->setChecked(OptExclusionBackground);
    cbInactive->setChecked(OptExclusionInactive);
    cbBackground->blockSignals(false);
    cbInactive->blockSignals(false);
    // Asked only for a DBA user and only while the number is still 0; a number found earlier is
    // kept when the window is opened again.
    if (OwnSessionId == 0 && IsDbaUser) OwnSessionId = GetOwnSessionId();
    ShowSessionPage();
    for (int k = 0; k < 5; ++k)
        SessionList(k)->setRootIsDecorated(false);
    // Grid lines are rendered here as alternating row colours, applied to the upper and the lower
    // lists alike.
    if (OptShowGridLines) {
        for (int k = 0; k < 5; ++k)
            SessionList(k)->setAlternatingRowColors(true);
        for (int k = 0; k < 8; ++k)
            ValueList(k)->setAlternatingRowColors(true);
    }
    if (OptSaveWinInfo) LoadFormPos(WindowFilePath(QStringLiteral("DBA")), kSessionMonitorSection);
    TfrmBaseClassMDIForm::FormCreate();
}

void TfrmSessionInfo::showEvent(QShowEvent* event)
{
    TfrmBaseClassMDIForm::showEvent(event);
    // Qt sends a show event each time the window reappears, for instance after being hidden; the
    // flag limits FormShow to the first one.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Completes what needs the visible window. The trace permission is looked up here, after
// FormCreate has already set the buttons once, so UpdateSessionButtons has to run again at the end
// even when no option changed.
void TfrmSessionInfo::FormShow()
{
    FTraceAllowed = HasTablePrivilege(CurrentUser.toUpper(), QStringLiteral("DBMS_SYSTEM"));
    // the check boxes follow the options; a change reads the list again
    const bool changed = cbBackground->isChecked() != OptExclusionBackground ||
                         cbInactive->isChecked() != OptExclusionInactive;
    cbBackground->setChecked(OptExclusionBackground);
    cbInactive->setChecked(OptExclusionInactive);
    // Setting the boxes sends no clicked signal, so the list must be reread explicitly.
    if (changed) RefreshPages();
    UpdateSessionButtons();
}

// Runs inside the destructor, where an escaping exception would end the program. The two saves
// have separate try blocks, so a failure to store the placement does not prevent the history from
// being stored.
void TfrmSessionInfo::FormDestroy()
{
    TfrmBaseClassMDIForm::FormDestroy();
    // a placement or history that cannot be written is not worth losing the window's end over
    try {
        if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("DBA")), kSessionMonitorSection);
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("セッション管理"), QString::fromUtf8(e.what()));
    }
    FStatements.clear();
    try {
        SaveSessionFilterItems();
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("セッション管理"), QString::fromUtf8(e.what()));
    }
    // Emptied only after the save, which would otherwise have nothing to write.
    SessionFilterHistory.clear();
}

// Maps a tab position to its list; a position outside 0 to 4, such as the -1 of a tab control
// without a current page, gives nullptr.
TListViewEx* TfrmSessionInfo::SessionList(int page) const
{
    const std::array<TListViewEx*, 5> lists{lvSession, lvLockInfo, lvAccess, lvBlocklock, lvRollbackSegment};
    return page >= 0 && page < 5 ? lists[size_t(page)] : nullptr;
}

// Same mapping for the lower tabs, 0 to 7. Callers in the menu handlers test the result for
// nullptr before using it.
TListViewEx* TfrmSessionInfo::ValueList(int page) const
{
    const std::array<TListViewEx*, 8> lists{lvCursor,      lvSQLText,     lvStatistics, lvUsedObjects,
                                            lvSessionInfo, lvProcessInfo, lvEventInfo,  lvWaitInfo};
    return page >= 0 && page < 8 ? lists[size_t(page)] : nullptr;
}

TListViewEx* TfrmSessionInfo::CurrentSessionList() const
{
    return SessionList(pcSessionList->currentIndex());
}

// --- reading ----------------------------------------------------------------------------

void TfrmSessionInfo::ShowSessionPage()
{
    BeginWaitCursor(-11);
    const int page = pcSessionList->currentIndex();
    // Returning to a page that was read before costs no query; only its details and the buttons
    // are brought up to date.
    if (!FListLoaded[size_t(page)]) {
        FListLoaded[size_t(page)] = true; // a failed read is not repeated until a refresh
        switch (page) {
        case 0:
            LoadSessionList();
            break;
        case 1:
            LoadAllLocks();
            break;
        case 2:
            LoadObjectAccess();
            break;
        case 3:
            LoadBlockingLocks();
            break;
        default:
            LoadRollbackUse();
            break;
        }
        // The list just read may hold other sessions than before, so none of the lower pages can
        // be taken as valid for its selection.
        FDetailLoaded.fill(false);
    }
    // The first call comes from FormCreate, before the window is on screen, and must not move the
    // focus then.
    if (isVisible()) CurrentSessionList()->setFocus();
    // Comes after the list is read, because the details are fetched for the row that is selected
    // in it.
    ShowDetailPage();
    UpdateSessionButtons();
    EndWaitCursor();
}

// Returns the identity of one session, preferring the current row. With no selection it returns
// false and leaves both arguments untouched, so callers must test the result before using them.
bool TfrmSessionInfo::SelectedSession(int& sid, int& serial) const
{
    TListViewEx* list = CurrentSessionList();
    QTreeWidgetItem* item = list->currentItem();
    // With extended selection the row holding the focus need not be selected, for example after it
    // was deselected with Ctrl; then the first selected row is taken.
    if (!item || !item->isSelected()) {
        const auto selected = list->selectedItems();
        if (selected.isEmpty()) return false;
        item = selected.first();
    }
    // Blanks around the number are dropped before conversion: " 42 " gives 42. Text that is not a
    // number gives 0.
    sid = item->text(0).trimmed().toInt();
    serial = item->text(1).trimmed().toInt();
    return true;
}

// Reads the lower page in front for the selected session unless it is already loaded. Without a
// selection nothing is read and the page keeps its content. Both early returns lie before the wait
// cursor is set, so each override has its restore.
void TfrmSessionInfo::ShowDetailPage()
{
    int sid = 0, serial = 0;
    if (!SelectedSession(sid, serial)) return;
    const int page = pcValue->currentIndex();
    if (FDetailLoaded[size_t(page)]) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    switch (page) {
    case 0:
        ok = LoadOpenCursors(sid);
        break;
    case 1:
        ok = LoadSqlHistory(sid);
        break;
    case 2:
        ok = LoadSessionStatistics(sid);
        break;
    case 3:
        ok = LoadUsedObjects(sid, cbinclude->isChecked());
        break;
    case 4:
        // A SID is reused after a session ends, so the session and process pages also pass the
        // serial number to tell the two apart.
        ok = LoadSessionRow(sid, serial);
        break;
    case 5:
        ok = LoadProcessRow(sid, serial);
        break;
    case 6:
        ok = LoadSessionEvents(sid);
        break;
    default:
        ok = LoadSessionWaits(sid);
        break;
    }
    // Only a successful read counts as loaded. After a failure the page is tried again the next
    // time it is asked for, unlike the upper lists, which wait for a refresh.
    FDetailLoaded[size_t(page)] = ok;
    QApplication::restoreOverrideCursor();
}

// Drops the flags of all eight lower pages but reads only the one in front; the others follow when
// their tabs are opened. Moving through many rows thus costs one page read per selection change.
void TfrmSessionInfo::SessionListChanged()
{
    FDetailLoaded.fill(false);
    ShowDetailPage();
    UpdateSessionButtons();
}

// Clears the flag of the front list and lets ShowSessionPage do the rest. The other upper lists
// keep their rows, so a refresh concerns the page being viewed.
void TfrmSessionInfo::RefreshPages()
{
    FListLoaded[size_t(pcSessionList->currentIndex())] = false;
    FDetailLoaded[size_t(pcValue->currentIndex())] = false;
    ShowSessionPage();
}

// The row's position in the list is what ReadStatementText expects. When the text cannot be read,
// the editor keeps what it showed before.
void TfrmSessionInfo::SqlTextRowChanged()
{
    QTreeWidgetItem* item = lvSQLText->currentItem();
    // While no statements are held there is nothing to look up, as when the list is being emptied.
    if (!item || FStatements.isEmpty()) return;
    QString text;
    if (ReadStatementText(lvSQLText->indexOfTopLevelItem(item), text)) SQLText->setText(text);
}

// --- the session filter -------------------------------------------------------------------

void TfrmSessionInfo::ApplyFilter()
{
    FFilterOn = cbUsesFilter->isChecked();
    FFilterColumn = cbFilter1->currentIndex();
    RefreshPages();
    // the session list follows the filter at its next read
    if (pcSessionList->currentIndex() != 0) FListLoaded[0] = false;
    // Comes after the read: the text is put in capitals and the box is refilled here.
    RememberSessionFilter();
    FilterPopup->ClosePopup();
}

// Moves the text to the top of the history, in capitals. An empty text is not remembered.
void TfrmSessionInfo::RememberSessionFilter()
{
    const QString text = cbFilter2->currentText().toUpper();
    if (text.isEmpty()) return;
    // Runs backwards so that a removal does not shift the entries still to be compared. Case is
    // ignored, so an older entry "scott" gives way to the new "SCOTT".
    for (qsizetype k = SessionFilterHistory.size() - 1; k >= 0; --k)
        if (SessionFilterHistory[k].compare(text, Qt::CaseInsensitive) == 0) SessionFilterHistory.removeAt(k);
    SessionFilterHistory.insert(0, text);
    // One removal is enough, since one entry was added: 32 entries and a new text make 33, and the
    // last is dropped. Reusing an existing text leaves the number at 32.
    if (SessionFilterHistory.size() > 32) SessionFilterHistory.removeLast();
    cbFilter2->blockSignals(true);
    cbFilter2->clear();
    cbFilter2->addItems(SessionFilterHistory);
    // Clearing the box also emptied its edit line, so the text is put back for the next use.
    cbFilter2->setCurrentText(text);
    cbFilter2->blockSignals(false);
}

// Deletes the stored history from the configuration file and then the one in memory. When the file
// cannot be opened, the history in memory is still cleared.
void TfrmSessionInfo::ClearFilterHistory()
{
    const QString section = QStringLiteral("SessionFilterItems");
    {
        auto ini = OpenConfigIni();
        if (ini) {
            // The count has to be read before its key is deleted, since it sets how many item keys
            // follow.
            const int count = ini->ReadInteger(section, QStringLiteral("Count"), 0);
            ini->DeleteKey(section, QStringLiteral("Count"));
            // The upper bound is included: with a count of 3 the keys Item0 to Item3 are deleted,
            // which covers numbering from 0 as well as from 1.
            for (int k = 0; k <= count; ++k)
                ini->DeleteKey(section, QStringLiteral("Item") + QString::number(k));
            ini->UpdateFile();
        }
    }
    // The clearing entry itself stays, so the box is never left without it after this command.
    SessionFilterHistory = {zelvar::core::FilterClearItem};
    cbFilter2->blockSignals(true);
    cbFilter2->clear();
    cbFilter2->addItems(SessionFilterHistory);
    cbFilter2->setCurrentText(QString());
    cbFilter2->blockSignals(false);
}

// --- commands -------------------------------------------------------------------------------

void TfrmSessionInfo::UpdateSessionButtons()
{
    const bool one =
        pcSessionList->currentIndex() == 0 && lvSession->selectedItems().size() == 1 && !ReadOnlyLogon;
    btnKillSession->setEnabled(one);
    btnTraceOn->setEnabled(one && FTraceAllowed);
    btnTraceOff->setEnabled(one && FTraceAllowed);
    btnKillNow->setEnabled(one);
    btnKillAfter->setEnabled(one);
}

// Hides the kill and trace commands where they do not apply, leaving selecting and copying, which
// work on all upper lists and for a read-only logon.
void TfrmSessionInfo::PrepareSessionPopup()
{
    const bool kill = pcSessionList->currentIndex() == 0 && lvSession->selectedItems().size() == 1;
    const bool trace = kill && FTraceAllowed;
    const bool shown = !ReadOnlyLogon;
    miKill->setVisible(kill && shown);
    miTraceOn->setVisible(trace && shown);
    miTraceOff->setVisible(trace && shown);
    miTraceShow->setVisible(trace && shown);
    // The separators divide the kill and trace groups from the rest; without those groups they
    // would stand as stray lines at the top.
    for (QAction* a : SessionPopup->actions())
        if (a->isSeparator()) a->setVisible(shown && kill);
    // Enabled state is set along with visibility, because a hidden action could otherwise still be
    // triggered from code.
    miKillNow->setEnabled(kill && shown);
    miKillAfter->setEnabled(kill && shown);
    miTraceOn->setEnabled(trace && shown);
    miTraceOff->setEnabled(trace && shown);
    miTraceShow->setEnabled(trace && shown);
}

// Checks the conditions again instead of relying on the disabled buttons, since the menu actions
// and direct calls arrive here too. The session's numbers are taken before the question is asked,
// so the answer applies to the session selected at that moment.
void TfrmSessionInfo::KillSelected(bool immediate)
{
    int sid = 0, serial = 0;
    if (ReadOnlyLogon || pcSessionList->currentIndex() != 0 || lvSession->selectedItems().size() != 1 ||
        !SelectedSession(sid, serial))
        return;
    if (zelvar::platform::messageBox(
            QStringLiteral("選択されたセッションを、切断してよいですか？"), QStringLiteral("確認"),
            zelvar::platform::MB_YESNO | zelvar::platform::MB_ICONQUESTION, this) != zelvar::platform::IDYES)
        return;
    // The list is reread only when the kill succeeded; otherwise the rows and the selection stay
    // for another attempt.
    if (KillSession(immediate, sid, serial)) RefreshPages();
}

// Switches the SQL trace of the one selected session on or off. The confirming message appears
// only when SetSqlTrace reports success.
void TfrmSessionInfo::TraceSelected(bool on)
{
    int sid = 0, serial = 0;
    if (ReadOnlyLogon || !FTraceAllowed || pcSessionList->currentIndex() != 0 ||
        lvSession->selectedItems().size() != 1 || !SelectedSession(sid, serial))
        return;
    if (!SetSqlTrace(on, sid, serial)) return;
    ShowMsg(on ? QStringLiteral("選択されたセッションの、ＳＱＬトレースを開始しました｡")
               : QStringLiteral("選択されたセッションの、ＳＱＬトレースを終了しました｡"),
            0);
}

// Hands the selected session's numbers to the trace wizard, under the same conditions as starting
// a trace.
void TfrmSessionInfo::ShowTraceSelected()
{
    int sid = 0, serial = 0;
    if (ReadOnlyLogon || !FTraceAllowed || pcSessionList->currentIndex() != 0 ||
        lvSession->selectedItems().size() != 1 || !SelectedSession(sid, serial))
        return;
    ShowTraceWizard(this, sid, serial);
}

// Opens one new editor for each selected statement, in list order. The rows are walked by position
// because ReadStatementText takes a position; a statement that cannot be read is skipped and the
// rest still open.
void TfrmSessionInfo::SendToEditors()
{
    if (pcValue->currentIndex() != 1 || !frmMain) return;
    BeginWaitCursor(-11);
    for (int k = 0; k < lvSQLText->topLevelItemCount(); ++k) {
        if (!lvSQLText->topLevelItem(k)->isSelected()) continue;
        QString text;
        if (ReadStatementText(k, text)) frmMain->NewSQLEditor(text);
    }
    EndWaitCursor();
}

void TfrmSessionInfo::keyPressEvent(QKeyEvent* event)
{
    // Only the plain key refreshes; F5 with Ctrl, Shift or Alt goes on to the base class.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        RefreshPages();
        return;
    }
    TfrmBaseClassMDIForm::keyPressEvent(event);
}

// Handles Enter in the two text inputs that have this filter installed. Returning true stops the
// key there; events not handled go to the base class.
bool TfrmSessionInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == InpFilter && enter) {
            // Does the same as the button beside the box, then selects the text so that the next
            // word typed replaces it.
            FDetailLoaded[2] = false;
            ShowDetailPage();
            InpFilter->selectAll();
            return true;
        }
        if (watched == cbFilter2) {
            if (FDroppedDown) {
                FDroppedDown = false;
                return false;
            }
            // Enter here only selects the text for retyping; the filter takes effect through
            // btnExeFilter1. The clearing entry is left to the box's own handling.
            if (enter && cbFilter2->currentText() != zelvar::core::FilterClearItem) {
                if (cbFilter2->lineEdit()) cbFilter2->lineEdit()->selectAll();
                return true;
            }
        }
    }
    return TfrmBaseClassMDIForm::eventFilter(watched, event);
}

namespace zelvar::dba {

// Registers the class by name with a test for its instances and a function that opens it, so that
// callers can open the monitor without knowing its type.
void registerSessionMonitorWindow()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmSessionInfo>();
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* {
        // An open monitor is brought forward and returned, and the owner passed in is not used. A
        // second one would overwrite the global pointer.
        if (frmSessionInfo) {
            frmSessionInfo->show();
            frmSessionInfo->setFocus();
            return frmSessionInfo;
        }
        // The constructor sets frmSessionInfo itself, so the next request finds this window.
        auto* window = new TfrmSessionInfo(args.owner);
        window->show();
        return window;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmSessionInfo"), std::move(cls));
}

} // namespace zelvar::dba
