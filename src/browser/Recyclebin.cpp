// The recycle-bin window: the list of dropped objects, restoring tables, purging
// entries and emptying the logon user's bin.
#include "browser/Recyclebin.h"

#include "browser/ObjectList.h"
#include "components/ListViewEx.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ObjectActions.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "oci/OCIDataSet.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

// Shows the dropped objects of the database in a list and runs restore and purge commands on them,
// one window at a time. The constructor builds the controls and then loads the list; each command
// works from the rows selected there, asks first, writes successes to the event log and ends by
// loading the list again. The rows are the only store: owner, bin name, type and the restorable
// mark are read back from the column texts when a statement is needed. A read-only logon is
// checked in the buttons, in the menu and again in each changing command. This pointer holds the
// open window, and the registered opener uses it to bring that window back instead of creating a
// second.
TfrmRecyclebin* frmRecyclebin = nullptr;

namespace {

// FormCreate and FormDestroy both use this section name, so the position saved on closing is the
// one read on opening.
const QString kRecyclebinSection = QStringLiteral("Recyclebin");

// The columns of an entry.
enum Column {
    // The values are column indexes for text(), so their order must match the header labels and
    // widths in buildControls and the texts LoadList gives each row.
    cOriginal,
    cOwner,
    cBinName,
    cOperation,
    cType,
    cTablespace,
    cDropTime,
    cCreateTime,
    cPartition,
    cUndrop
};

// The button is created without a parent; adding it to a layout gives it one, and with that an
// owner that deletes it.
QToolButton* recyclebinToolButton(const QString& text, const QString& hint)
{
    auto* b = new QToolButton();
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

// A name part for a statement that puts it between double quotes: a quote inside it
// is doubled, so that the name cannot end the identifier early.
QString identifierPart(const QString& name)
{
    // Works on a copy: A"B becomes A""B, and a name without quotes comes back as it was.
    QString out = name;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return out;
}

// Owner and name as one quoted, qualified identifier for the statements that put the
// whole between double quotes ("OWNER"."NAME").
QString qualifiedPart(const QString& owner, const QString& name)
{
    // The outermost quotes are left to the statement. Owner SCOTT and name T1 give SCOTT"."T1,
    // which becomes "SCOTT"."T1" once enclosed. Each part is doubled on its own, so the
    // separator's quotes stay single.
    return identifierPart(owner) + QStringLiteral("\".\"") + identifierPart(name);
}

// Decides from the text shown in the last column, so changing how that column is displayed would
// also change what can be restored. An empty text counts as not restorable.
bool canRestore(const QTreeWidgetItem* item)
{
    return item->text(cUndrop).toUpper() == QStringLiteral("YES");
}

// The second button, No, is the default, so pressing Enter without reading changes nothing. Any
// answer other than Yes counts as a refusal.
bool askYesNo(QWidget* owner, const QString& text)
{
    return zelvar::platform::messageBox(text, QStringLiteral("確認"),
                                        zelvar::platform::MB_YESNO | zelvar::platform::MB_ICONQUESTION |
                                            zelvar::platform::MB_DEFBUTTON2,
                                        owner) == zelvar::platform::IDYES;
}

} // namespace

// The controls must exist before FormCreate runs, because it sets button states and fills the
// list.
TfrmRecyclebin::TfrmRecyclebin(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    frmRecyclebin = this;
    setObjectName(QStringLiteral("frmRecyclebin"));
    buildControls();
    FormCreate();
}

// The pointer is cleared only while it still refers to this window; left dangling, it would make
// the opener show a deleted object.
TfrmRecyclebin::~TfrmRecyclebin()
{
    FormDestroy();
    if (frmRecyclebin == this) frmRecyclebin = nullptr;
}

void TfrmRecyclebin::buildControls()
{
    setWindowTitle(QStringLiteral("ごみ箱"));
    // Has no parent yet; setWidget below hands it to the window, and the layouts pass the panels
    // and the list on to it.
    auto* base = new QWidget();
    auto* outer = new QVBoxLayout(base);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    auto* pnlButtons = new QWidget();
    auto* bar = new QHBoxLayout(pnlButtons);
    bar->setContentsMargins(0, 0, 0, 0);
    btnRefresh = recyclebinToolButton(QStringLiteral("更新"), QStringLiteral("最新の情報に更新 (F5)"));
    btnFlashback = recyclebinToolButton(QStringLiteral("元に戻す"), QStringLiteral("元に戻す"));
    btnPurge = recyclebinToolButton(QStringLiteral("削除"), QStringLiteral("削除"));
    btnHelp = recyclebinToolButton(QStringLiteral("ヘルプ"), QStringLiteral("ヘルプ"));
    btnEnd = recyclebinToolButton(QStringLiteral("終了(&E)"), QStringLiteral("閉じる"));
    for (QToolButton* b : {btnRefresh, btnFlashback, btnPurge, btnHelp})
        bar->addWidget(b);
    // The stretch takes up the free width, which pushes the close button to the right edge, apart
    // from the others.
    bar->addStretch(1);
    bar->addWidget(btnEnd);
    outer->addWidget(pnlButtons);

    lvRecyclebin = new TListViewEx();
    const QStringList columns{QStringLiteral("オブジェクト名"),   QStringLiteral("所有者"),
                              QStringLiteral("ごみ箱内の名称"),   QStringLiteral("操作"),
                              QStringLiteral("タイプ"),           QStringLiteral("表領域"),
                              QStringLiteral("削除した日時"),     QStringLiteral("作成日時"),
                              QStringLiteral("パーティション名"), QStringLiteral("復元")};
    lvRecyclebin->setColumnCount(int(columns.size()));
    lvRecyclebin->setHeaderLabels(columns);
    lvRecyclebin->setRootIsDecorated(false);
    lvRecyclebin->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvRecyclebin->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRecyclebin->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRecyclebin->setAllColumnsShowFocus(true);
    lvRecyclebin->setUniformRowHeights(true);
    lvRecyclebin->header()->setStretchLastSection(false);
    // Needs one width per header label: the loop runs over the labels, so a column added without a
    // width would read past the end of this array.
    const int widths[] = {175, 100, 260, 70, 100, 120, 140, 140, 120, 50};
    for (int c = 0; c < int(columns.size()); ++c)
        lvRecyclebin->header()->resizeSection(c, widths[c]);
    // Without this policy the list would not emit customContextMenuRequested, and the popup
    // connected below would never open.
    lvRecyclebin->setContextMenuPolicy(Qt::CustomContextMenu);
    outer->addWidget(lvRecyclebin, 1);
    setWidget(base);
    resize(900, 420);

    RecyclebinPopup = new QMenu(this);
    miFlashback = RecyclebinPopup->addAction(QStringLiteral("元に戻す(&E)"));
    miPurge = RecyclebinPopup->addAction(QStringLiteral("削除(&D)"));
    miPurge->setShortcut(QKeySequence(Qt::Key_Delete));
    RecyclebinPopup->addSeparator();
    miPurgeAll = RecyclebinPopup->addAction(QStringLiteral("ごみ箱を空にする(&B)"));
    RecyclebinPopup->addSeparator();
    miRefresh = RecyclebinPopup->addAction(QStringLiteral("最新の情報に更新(&R)"));
    miRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    RecyclebinPopup->addSeparator();
    miSelectAll = RecyclebinPopup->addAction(QStringLiteral("すべてを選択"));
    miSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    miCopyNames = RecyclebinPopup->addAction(QStringLiteral("オブジェクト名のコピー"));
    miCopyNames->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    miCopyList = RecyclebinPopup->addAction(QStringLiteral("リストのコピー"));
    miCopyList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    RecyclebinPopup->addSeparator();
    miHelp = RecyclebinPopup->addAction(QStringLiteral("ヘルプ(&H)"));
    miHelp->setShortcut(QKeySequence(Qt::Key_F1));
    // the shortcuts work while the list has the focus, whether or not the menu shows
    for (QAction* a : RecyclebinPopup->actions()) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        lvRecyclebin->addAction(a);
    }

    // Wraps a command so that an exception ends in the event log instead of leaving a Qt slot,
    // which Qt does not support. The returned lambda copies the member pointer, so it stays valid
    // after this function returns.
    auto guarded = [this](void (TfrmRecyclebin::*command)()) {
        return [this, command] {
            try {
                (this->*command)();
            } catch (const std::exception& e) {
                WriteEventLog(2, QStringLiteral("ごみ箱"), QString::fromUtf8(e.what()));
            }
        };
    };
    auto help = [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 130);
    };
    connect(btnRefresh, &QToolButton::clicked, this, guarded(&TfrmRecyclebin::LoadList));
    connect(btnFlashback, &QToolButton::clicked, this, guarded(&TfrmRecyclebin::FlashbackSelected));
    connect(btnPurge, &QToolButton::clicked, this, guarded(&TfrmRecyclebin::PurgeSelected));
    connect(btnHelp, &QToolButton::clicked, this, help);
    connect(btnEnd, &QToolButton::clicked, this, &QWidget::close);
    connect(miFlashback, &QAction::triggered, this, guarded(&TfrmRecyclebin::FlashbackSelected));
    connect(miPurge, &QAction::triggered, this, guarded(&TfrmRecyclebin::PurgeSelected));
    connect(miPurgeAll, &QAction::triggered, this, guarded(&TfrmRecyclebin::PurgeAll));
    connect(miRefresh, &QAction::triggered, this, guarded(&TfrmRecyclebin::LoadList));
    connect(miSelectAll, &QAction::triggered, this, [this] { SelectAll(); });
    connect(miCopyNames, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewCaptions(lvRecyclebin);
    });
    connect(miCopyList, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewText(lvRecyclebin);
    });
    connect(miHelp, &QAction::triggered, this, help);
    connect(lvRecyclebin, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // The menu is prepared before it pops up, since its items depend on the selection at that
    // moment. The position is relative to the viewport, not to the list with its header, hence the
    // mapping through the viewport.
    connect(lvRecyclebin, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PreparePopup();
        RecyclebinPopup->popup(lvRecyclebin->viewport()->mapToGlobal(pos));
    });
}

void TfrmRecyclebin::FormCreate()
{
    lvRecyclebin->setAlternatingRowColors(OptShowGridLines);
    if (OptSaveWinInfo) LoadFormPos(WindowFilePath(QStringLiteral("TOOLS")), kRecyclebinSection);
    TfrmBaseClassMDIForm::FormCreate();
    // the state at show: a read-only logon neither restores nor purges
    btnFlashback->setEnabled(!ReadOnlyLogon);
    btnPurge->setEnabled(!ReadOnlyLogon);
    // Has to come after the button states above: with no row selected, the UpdateButtons call at
    // its end leaves them as set here.
    LoadList();
}

void TfrmRecyclebin::FormDestroy()
{
    TfrmBaseClassMDIForm::FormDestroy();
    // This runs from the destructor, where an escaping exception would terminate the program, so a
    // failed save is only logged.
    try {
        if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("TOOLS")), kRecyclebinSection);
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("ごみ箱"), QString::fromUtf8(e.what()));
    }
}

// Rebuilds the list from the database. Clearing deletes the row items and with them the selection,
// so item pointers obtained earlier must not be used after this call. Painting is off meanwhile,
// so the list is not redrawn row by row.
void TfrmRecyclebin::LoadList()
{
    lvRecyclebin->setUpdatesEnabled(false);
    lvRecyclebin->clear();
    zelvar::core::runReader(2, QStringLiteral("ごみ箱内オブジェクト取得(SELECT)"), [this](TOCIQuery& q) {
        using zelvar::core::fieldText;
        // The DBA view covers the bins of other users too, which is why the owner is kept with
        // each row and put into the restore and purge names.
        zelvar::core::prepareReader(q,
                                    QStringLiteral("/* Zelvar */ SELECT ORIGINAL_NAME,OWNER,\r\n"
                                                   "OBJECT_NAME,OPERATION,TYPE, TS_NAME,CREATETIME,\r\n"
                                                   "DROPTIME,PARTITION_NAME,CAN_UNDROP,CAN_PURGE,SPACE\r\n"
                                                   "FROM SYS.DBA_RECYCLEBIN"),
                                    {}, {});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString type = fieldText(q, QStringLiteral("TYPE"));
            // Passing the list as parent appends the row and gives the list ownership. Fields are
            // fetched by name, so the query order does not matter: CREATETIME is selected before
            // DROPTIME, yet the drop time is shown first.
            auto* item =
                new QTreeWidgetItem(lvRecyclebin, QStringList{fieldText(q, QStringLiteral("ORIGINAL_NAME")),
                                                              fieldText(q, QStringLiteral("OWNER")),
                                                              fieldText(q, QStringLiteral("OBJECT_NAME")),
                                                              fieldText(q, QStringLiteral("OPERATION")), type,
                                                              fieldText(q, QStringLiteral("TS_NAME")),
                                                              fieldText(q, QStringLiteral("DROPTIME")),
                                                              fieldText(q, QStringLiteral("CREATETIME")),
                                                              fieldText(q, QStringLiteral("PARTITION_NAME")),
                                                              fieldText(q, QStringLiteral("CAN_UNDROP"))});
            // The object type code serves as the image index as well: it is stored on the row
            // under the shell's role and also picks the icon.
            const int image = ObjectTypeCodeOf(type);
            item->setData(0, zelvar::shell::ImageIndexRole, image);
            item->setIcon(0, zelvar::browser::objectIcon(image));
        }
    });
    lvRecyclebin->setUpdatesEnabled(true);
    UpdateButtons();
}

// The items still belong to the list; the pointers hold only until the next LoadList.
QList<QTreeWidgetItem*> TfrmRecyclebin::SelectedEntries() const
{
    // in list order, whatever order they were selected in
    QList<QTreeWidgetItem*> items;
    for (int k = 0; k < lvRecyclebin->topLevelItemCount(); ++k)
        if (lvRecyclebin->topLevelItem(k)->isSelected()) items << lvRecyclebin->topLevelItem(k);
    return items;
}

void TfrmRecyclebin::UpdateButtons()
{
    const auto items = SelectedEntries();
    // Returns without touching the buttons when nothing is selected; the commands check for an
    // empty selection themselves.
    if (ReadOnlyLogon || items.isEmpty()) return;
    // One restorable row is enough to enable restoring, because FlashbackSelected passes over the
    // others.
    btnFlashback->setEnabled(std::any_of(items.begin(), items.end(), canRestore));
    btnPurge->setEnabled(true);
}

// Sets the menu for the current selection: restoring needs a restorable row, purging needs a
// selected row, and emptying the bin only needs a list that is not empty.
void TfrmRecyclebin::PreparePopup()
{
    const auto items = SelectedEntries();
    const bool selected = !items.isEmpty();
    miFlashback->setVisible(selected && !ReadOnlyLogon &&
                            std::any_of(items.begin(), items.end(), canRestore));
    miPurge->setVisible(selected && !ReadOnlyLogon);
    miPurgeAll->setVisible(lvRecyclebin->topLevelItemCount() > 0 && !ReadOnlyLogon);
    // With five rows in the list, the item shows while one to four are selected and goes away once
    // all five are.
    miSelectAll->setVisible(selected && items.size() < lvRecyclebin->topLevelItemCount());
    miCopyNames->setVisible(selected);
    miCopyList->setVisible(selected);
    // a hidden item's shortcut does nothing: the changing commands refuse themselves too
    miPurge->setEnabled(!ReadOnlyLogon);
    miPurgeAll->setEnabled(!ReadOnlyLogon);
}

// Restores the selected tables one by one. The logon and selection checks are repeated here
// because the toolbar button calls this without going through PreparePopup.
void TfrmRecyclebin::FlashbackSelected()
{
    if (ReadOnlyLogon) return;
    const auto items = SelectedEntries();
    if (items.isEmpty()) return;
    if (!askYesNo(this, QStringLiteral("これら %1 個のオブジェクトを復元しますか？").arg(items.size())))
        return;
    for (QTreeWidgetItem* item : items) {
        // A mixed selection is allowed: rows that cannot be restored are skipped and the rest go
        // on.
        if (!canRestore(item)) continue;
        // the entry's own bin name: of several tables dropped under one name, the chosen
        // one comes back (under its name before the drop)
        const QString owner = item->text(cOwner), original = item->text(cOriginal);
        // The statement addresses the bin name, while the log shows the original name the user
        // knows. A false result only leaves out the log entry, and the loop continues with the
        // next row.
        if (FlashbackTable(qualifiedPart(owner, item->text(cBinName)), QString()))
            WriteEventLog(0, QStringLiteral("FLASHBACK TABLE"),
                          QStringLiteral("%1 を復元(フラッシュバック)しました。")
                              .arg(owner + QLatin1Char('.') + original));
    }
    // Must follow the loop, since reloading deletes the items it walks through.
    LoadList();
    // Reminds the user that indexes, triggers and constraints do not get their old names back with
    // the table and have to be renamed by hand.
    ShowMsg(QStringLiteral("表に付随するインデックス、トリガー、制約の名前は、自動的には復元されません！\r\n"
                           "手動で修正して下さい。"),
            0);
}

void TfrmRecyclebin::PurgeSelected()
{
    if (ReadOnlyLogon) return;
    const auto items = SelectedEntries();
    if (items.isEmpty()) return;
    if (!askYesNo(this, QStringLiteral("これら %1 個のオブジェクトを削除しますか？").arg(items.size())))
        return;
    for (QTreeWidgetItem* item : items) {
        // a table purged before it took its indexes along: their entries are gone
        const QString type = item->text(cType);
        // The type goes along with the name because Oracle's PURGE statement names the kind of
        // object. Only a purge that reports success is logged.
        if (PurgeObject(qualifiedPart(item->text(cOwner), item->text(cBinName)), type))
            WriteEventLog(
                0, QStringLiteral("PURGE"),
                QStringLiteral("%1 (%2) をごみ箱から削除しました。").arg(item->text(cOriginal), type));
    }
    LoadList();
}

// Ignores the selection, so the question is asked even when no row is selected. The list is read
// again whether or not the purge succeeded.
void TfrmRecyclebin::PurgeAll()
{
    if (ReadOnlyLogon) return;
    if (!askYesNo(this, QStringLiteral("ごみ箱から、すべてのオブジェクトを削除しますか？"))) return;
    if (PurgeRecycleBin())
        WriteEventLog(0, QStringLiteral("PURGE RECYCLEBIN"),
                      QStringLiteral("ごみ箱からすべてのオブジェクトを削除しました。"));
    LoadList();
}

void TfrmRecyclebin::SelectAll()
{
    lvRecyclebin->selectAll();
}

void TfrmRecyclebin::keyPressEvent(QKeyEvent* event)
{
    // Escape is accepted and dropped here, so neither the base class handler nor a parent widget
    // gets to act on it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    TfrmBaseClassMDIForm::keyPressEvent(event);
}

namespace zelvar::browser {

void registerRecyclebinWindow()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmRecyclebin>();
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* {
        // An open window is shown and focused again, and the owner passed in the arguments is then
        // not used. This relies on the destructor resetting the pointer.
        if (frmRecyclebin) {
            frmRecyclebin->show();
            frmRecyclebin->setFocus();
            return frmRecyclebin;
        }
        auto* window = new TfrmRecyclebin(args.owner);
        window->show();
        return window;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmRecyclebin"), std::move(cls));
}

} // namespace zelvar::browser
