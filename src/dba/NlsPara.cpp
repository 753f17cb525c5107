/*
 * Shows the NLS parameters as a tree of three header rows with the parameters beneath them, and
 * lets the user select and copy them. The constructor builds the widgets and the menu, then calls
 * FormCreate, which makes the first read; the button, the menu and F5 run the same ReadParameters
 * later. That method empties the shared NlsParameterList, has it filled kind by kind and rebuilds
 * the tree from it. Selection changes update the status bar, and a right click passes through
 * PreparePopup before the menu opens. The window position is loaded in FormCreate and saved in
 * FormDestroy if OptSaveWinInfo is set.
 */
#include "dba/NlsPara.h"

#include "components/ListViewEx.h"
#include "core/EventLog.h"
#include "core/ObjectLookups.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "platform/Format.h"
#include "shell/Main.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The index is the parameter kind used by ReadParameters and Group, so the order of these captions
// must not change by itself.
const char* const groupHeaders[3] = {"Session", "Instance", "Database"};
}

// The widget pointers have no initial values in the class, so they must be set before anything
// uses them. FormCreate therefore comes last: it reads the parameters, which touches the tree and
// the status bar.
TfrmNlsPara::TfrmNlsPara(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    // Before the task bar takes the window's icon for its tab.
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    setObjectName(QStringLiteral("frmNlsPara"));
    setWindowTitle(QStringLiteral("ＮＬＳパラメータ"));
    auto* body = new QWidget(this);
    auto* box = new QVBoxLayout(body);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* bar = new QToolBar(body);
    btnRefresh = new QToolButton(bar);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setIcon(QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
    btnRefresh->setToolTip(QStringLiteral("最新の情報に更新 (F5)"));
    bar->addWidget(btnRefresh);
    btnEnd = new QToolButton(bar);
    btnEnd->setObjectName(QStringLiteral("btnEnd"));
    btnEnd->setText(QStringLiteral("終了(&E)"));
    btnEnd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnEnd->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton));
    bar->addWidget(btnEnd);
    box->addWidget(bar);
    lvNlsPara = new TListViewEx(body);
    lvNlsPara->setObjectName(QStringLiteral("lvNlsPara"));
    lvNlsPara->setHeaderLabels({QStringLiteral("パラメータ"), QStringLiteral("値")});
    lvNlsPara->setColumnWidth(0, 240);
    lvNlsPara->header()->setStretchLastSection(true);
    lvNlsPara->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvNlsPara->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvNlsPara->setContextMenuPolicy(Qt::CustomContextMenu);
    // Group finds a header by its position, so sorting stays off to keep the three headers in the
    // order of their kinds.
    lvNlsPara->setSortingEnabled(false);
    lvNlsPara->installEventFilter(this);
    box->addWidget(lvNlsPara, 1);
    StatusBar = new QStatusBar(body);
    box->addWidget(StatusBar);
    setWidget(body);
    resize(560, 520);

    NlsParaPopup = new QMenu(this);
    mnRefresh = NlsParaPopup->addAction(QStringLiteral("最新の情報に更新(&R)"));
    mnRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    NlsParaPopup->addSeparator();
    mnSelectAll = NlsParaPopup->addAction(QStringLiteral("すべてを選択"));
    mnSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    mnCopyParameter = NlsParaPopup->addAction(QStringLiteral("パラメータのコピー"));
    mnCopyParameter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mnCopyList = NlsParaPopup->addAction(QStringLiteral("リストのコピー"));
    mnCopyList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    NlsParaPopup->addSeparator();
    mnHelp = NlsParaPopup->addAction(QStringLiteral("ヘルプ(&H)"));
    // The window has no help page.
    mnHelp->setEnabled(false);

    // Walks the children of the headers, since the headers themselves cannot be selected.
    auto selectAll = [this] {
        for (int g = 0; g < lvNlsPara->topLevelItemCount(); ++g)
            for (int k = 0; k < lvNlsPara->topLevelItem(g)->childCount(); ++k)
                lvNlsPara->topLevelItem(g)->child(k)->setSelected(true);
    };
    connect(btnRefresh, &QToolButton::clicked, this, [this] { ReadParameters(); });
    connect(btnEnd, &QToolButton::clicked, this, [this] { close(); });
    connect(mnRefresh, &QAction::triggered, this, [this] { ReadParameters(); });
    connect(mnSelectAll, &QAction::triggered, this, selectAll);
    connect(mnCopyParameter, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewCaptions(lvNlsPara);
    });
    connect(mnCopyList, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewText(lvNlsPara);
    });
    connect(lvNlsPara, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateSelectionCount(); });
    // The position arrives in viewport coordinates and is mapped to the screen from there. With
    // nothing selected no menu appears at all.
    connect(lvNlsPara, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PreparePopup();
        if (!lvNlsPara->selectedItems().isEmpty())
            NlsParaPopup->popup(lvNlsPara->viewport()->mapToGlobal(at));
    });
    FormCreate();
}

TfrmNlsPara::~TfrmNlsPara()
{
    FormDestroy();
}

void TfrmNlsPara::FormCreate()
{
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + CurrentUser +
                   (ReadOnlyLogon ? QStringLiteral(" [読み取り専用]") : QString()));
    ClearNlsParaList();
    lvNlsPara->setSelectionBehavior(OptRowSelect ? QAbstractItemView::SelectRows
                                                 : QAbstractItemView::SelectItems);
    if (OptShowGridLines)
        lvNlsPara->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    // The first read runs inside the constructor, so an exception passing through here would stop
    // the window from being created. Caught and shown as a message, it leaves a window in which
    // the user can refresh again.
    try {
        ReadParameters();
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 2);
    }
    // The path and section name must match those in FormDestroy, or the saved position is not
    // found again.
    if (OptSaveWinInfo) LoadFormPos(WindowFilePath(QStringLiteral("DBA")), QStringLiteral("NlsPara"));
    TfrmBaseClassMDIForm::FormCreate();
}

// Runs from the destructor while the child widgets still exist, and FDestroyed turns a second call
// into a no-op. The parameter list is shared data outside the window, so it is emptied here as
// well.
void TfrmNlsPara::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    TfrmBaseClassMDIForm::FormDestroy();
    if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("DBA")), QStringLiteral("NlsPara"));
    ClearNlsParaList();
}

void TfrmNlsPara::ReadParameters()
{
    BeginWaitCursor(11);
    // The destructor of this local object ends the wait cursor on any way out of the method, an
    // exception included.
    struct End {
        ~End() { EndWaitCursor(); }
    } end;
    ClearNlsParaList();
    // A failed read ends the loop, but the method goes on and shows what was collected. If kind 1
    // fails, kind 2 is not read, yet the three headers still appear.
    for (int kind = 0; kind < 3; ++kind)
        if (!GetNlsParameters(kind)) break;
    lvNlsPara->setUpdatesEnabled(false);
    lvNlsPara->clear();
    // the groups: header rows with their parameters under them
    QFont bold = lvNlsPara->font();
    bold.setBold(true);
    // The headers are created before any parameter and in kind order, because Group looks them up
    // by index.
    for (int kind = 0; kind < 3; ++kind) {
        auto* header = new QTreeWidgetItem(lvNlsPara, {QLatin1String(groupHeaders[kind])});
        // Enabled but not selectable: headers stay out of the selection, so the status bar and
        // PreparePopup count parameters alone.
        header->setFlags(Qt::ItemIsEnabled);
        header->setFont(0, bold);
        // Qt needs the item to be in a tree before it can span the row, which the constructor call
        // above has already seen to.
        header->setFirstColumnSpanned(true);
        header->setData(0, Qt::UserRole, kind);
    }
    const QIcon icon =
        QIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16, 16));
    // An entry whose Kind is outside 0 to 2 has no header and is passed over.
    for (const TNlsParaInfo& p : NlsParameterList) {
        QTreeWidgetItem* group = Group(p.Kind);
        if (!group) continue;
        auto* item = new QTreeWidgetItem(group, {p.Parameter, p.Value});
        item->setIcon(0, icon);
    }
    lvNlsPara->expandAll();
    lvNlsPara->setUpdatesEnabled(true);
    // Clearing the tree also dropped the selection, so the count is written anew here without
    // relying on the selection signal.
    UpdateSelectionCount();
}

// Returns null for a kind out of range, and for any kind while the tree is still empty.
QTreeWidgetItem* TfrmNlsPara::Group(int kind) const
{
    return kind >= 0 && kind < lvNlsPara->topLevelItemCount() ? lvNlsPara->topLevelItem(kind) : nullptr;
}

// The format groups thousands, so 1234 selected rows read as 1,234.
void TfrmNlsPara::UpdateSelectionCount()
{
    StatusBar->showMessage(
        QStringLiteral("選択 %1個")
            .arg(FormatFloat(QStringLiteral("#,##0"), double(lvNlsPara->selectedItems().size()))));
}

void TfrmNlsPara::PreparePopup()
{
    const int selected = int(lvNlsPara->selectedItems().size());
    int rows = 0;
    for (int g = 0; g < lvNlsPara->topLevelItemCount(); ++g)
        rows += lvNlsPara->topLevelItem(g)->childCount();
    for (QAction* a : {mnRefresh, mnSelectAll, mnCopyParameter, mnCopyList, mnHelp})
        a->setVisible(selected > 0);
    // This must follow the loop, which has just given the action the common visibility. With 60
    // parameters it is offered at 10 selected and hidden at 60, when there is nothing left to
    // select.
    mnSelectAll->setVisible(selected > 0 && selected < rows);
}

// Sees the list's key presses before the list does. Returning true keeps the tree's own handling
// of keys such as Ctrl+A and Ctrl+C from running as well, and trigger() takes the same path as a
// click in the menu.
bool TfrmNlsPara::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvNlsPara && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F5) {
            ReadParameters();
            return true;
        }
        if (key->modifiers() & Qt::ControlModifier) {
            if (key->key() == Qt::Key_A) {
                mnSelectAll->trigger();
                return true;
            }
            if (key->key() == Qt::Key_C) {
                mnCopyParameter->trigger();
                return true;
            }
            if (key->key() == Qt::Key_L) {
                mnCopyList->trigger();
                return true;
            }
        }
    }
    return TfrmBaseClassMDIForm::eventFilter(watched, event);
}
