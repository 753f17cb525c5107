/*
 * Builds and runs the modal property dialog of a table: general data with columns, constraints,
 * indexes, triggers, storage with statistics, grants, and script output. The constructor only
 * builds widgets and menus; owner and name are set afterwards, the first show event reads the
 * general and constraint pages, and the other pages are read when their tab is first selected.
 * Most readers leave their results in shared lists and records such as ConstraintList and
 * TableStorage, which the Fill and Load methods copy into the widgets at once. Menu actions work
 * back from the selected rows, taking names, marks and image codes from them, and then reread the
 * list they changed.
 */
#include "browser/TableProperties.h"

#include "core/Constraints.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/LiteralHelpers.h"
#include "core/ObjectActions.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/PrivilegeReaders.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SourceDdl.h"
#include "core/StorageReaders.h"
#include "core/StrUtils.h"
#include "core/TableDdl.h"
#include "oci/OCIErrors.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zelvar::browser;

namespace {

// The name is wrapped as Latin-1, so it must not hold characters outside that set. Text selection
// is switched on so that a value can be copied in part; a double click on two of these labels
// copies the whole text through eventFilter.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(200);
    return l;
}

// Walks the rows from top to bottom because selectedItems() promises no display order: rows 2 and
// 0 clicked in that order still come back as 0, 2. The pointers belong to the list, so a caller
// must be done with them before a Fill or Load method clears it.
QList<QTreeWidgetItem*> selectedInOrder(QTreeWidget* list)
{
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) items << list->topLevelItem(i);
    return items;
}

// Runs a reader or action from an event handler: a database error is shown, never thrown on.
template <typename F> auto guarded(F f, decltype(f()) failed) -> decltype(f())
{
    // Handlers are tried in order, so the database type stays ahead of the general one. An
    // exception that is neither of the two still passes through to the caller.
    try {
        return f();
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromLocal8Bit(e.what()), 1);
    }
    // The caller gets the same value whether f threw or returned it by itself; only a throw has
    // shown a message here.
    return failed;
}

} // namespace

// buildForm must run before buildMenus, which connects to the lists and attaches a menu to
// btnScript. Nothing may be read from the database here, because the owner and table name are set
// only after construction.
TfrmPropertieTable::TfrmPropertieTable(QWidget* owner) : QDialog(owner)
{
    buildForm();
    buildMenus();
    // The trigger list lives as long as the dialog; the lazy pages start unread.
    FTriggers.clear();
    lvTableDef->setFocus();
    pcPropertie->setCurrentIndex(0);
}

TfrmPropertieTable::~TfrmPropertieTable()
{
    ClearTriggerDefList(FTriggers);
}

void TfrmPropertieTable::buildForm()
{
    setObjectName(QStringLiteral("frmPropertieTable"));
    setWindowTitle(QStringLiteral("テーブルのプロパティ - "));
    resize(820, 620);
    auto* v = new QVBoxLayout(this);
    pcPropertie = new QTabWidget(this);
    pcPropertie->setObjectName(QStringLiteral("pcPropertie"));
    v->addWidget(pcPropertie, 1);

    // General page.
    tabWhole = new QWidget;
    tabWhole->setObjectName(QStringLiteral("tabWhole"));
    auto* wv = new QVBoxLayout(tabWhole);
    auto* g = new QGridLayout;
    lblObjectName = valueLabel(tabWhole, "lblObjectName");
    lblComments = valueLabel(tabWhole, "lblComments");
    lblOwner = valueLabel(tabWhole, "lblOwner");
    lblCreate = valueLabel(tabWhole, "lblCreate");
    lblUpdate = valueLabel(tabWhole, "lblUpdate");
    lblCount = valueLabel(tabWhole, "lblCount");
    lblCountTitle = new QLabel(QStringLiteral("行      ："), tabWhole);
    g->addWidget(new QLabel(QStringLiteral("名    前："), tabWhole), 0, 0);
    g->addWidget(lblObjectName, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("コメント："), tabWhole), 1, 0);
    g->addWidget(lblComments, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("所 有 者："), tabWhole), 2, 0);
    g->addWidget(lblOwner, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("作成日付："), tabWhole), 3, 0);
    g->addWidget(lblCreate, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("更新日付："), tabWhole), 4, 0);
    g->addWidget(lblUpdate, 4, 1);
    g->addWidget(lblCountTitle, 5, 0);
    g->addWidget(lblCount, 5, 1);
    g->setColumnStretch(1, 1);
    // The row count stays hidden until FormShow has a count above zero to put in it.
    lblCountTitle->hide();
    lblCount->hide();
    wv->addLayout(g);
    wv->addWidget(new QLabel(QStringLiteral("列："), tabWhole));
    lvTableDef = makeReportList(tabWhole, "lvTableDef",
                                {{QStringLiteral("名前"), 120},
                                 {QStringLiteral("コメント"), 150},
                                 {QStringLiteral("データ型"), 90},
                                 {QStringLiteral("長さ"), 65},
                                 {QStringLiteral("Null可?"), 65},
                                 {QStringLiteral("デフォルト値"), 100}});
    // Columns are counted from 0, so 4 is the nullable mark.
    centreColumn(lvTableDef, 4);
    wv->addWidget(lvTableDef, 1);
    pcPropertie->addTab(tabWhole, QStringLiteral("  一 般  "));

    // Constraints.
    tabConstraint = new QWidget;
    tabConstraint->setObjectName(QStringLiteral("tabConstraint"));
    auto* cv = new QVBoxLayout(tabConstraint);
    cv->addWidget(new QLabel(QStringLiteral("表の制約："), tabConstraint));
    // The column order is relied on elsewhere: ShowConstraintDef reads columns 0, 1 and 3, and
    // SetConstraintState compares the mark in column 2. Moving a column means changing those
    // indexes and the centred column as well.
    lvConstraint = makeReportList(tabConstraint, "lvConstraint",
                                  {{QStringLiteral("名前"), 165},
                                   {QStringLiteral("タイプ"), 90},
                                   {QStringLiteral("使用可?"), 65},
                                   {QStringLiteral("内容"), 0}});
    centreColumn(lvConstraint, 2);
    cv->addWidget(lvConstraint, 1);
    lblConstraintDef = new QLabel(QStringLiteral("制約の定義："), tabConstraint);
    lblConstraintDef->setObjectName(QStringLiteral("lblConstraintDef"));
    cv->addWidget(lblConstraintDef);
    ConstraintDef = new QLineEdit(tabConstraint);
    ConstraintDef->setObjectName(QStringLiteral("ConstraintDef"));
    ConstraintDef->setReadOnly(true);
    cv->addWidget(ConstraintDef);
    pcPropertie->addTab(tabConstraint, QStringLiteral("  制  約  "));

    // Indexes.
    tabIndex = new QWidget;
    tabIndex->setObjectName(QStringLiteral("tabIndex"));
    auto* iv = new QVBoxLayout(tabIndex);
    iv->addWidget(new QLabel(QStringLiteral("表の索引："), tabIndex));
    lvIndex = makeReportList(tabIndex, "lvIndex",
                             {{QStringLiteral("名前"), 150},
                              {QStringLiteral("タイプ"), 90},
                              {QStringLiteral("重複可?"), 65},
                              {QStringLiteral("状態"), 75},
                              {QStringLiteral("表領域名"), 100},
                              {QStringLiteral("内容"), 0}});
    centreColumn(lvIndex, 2);
    iv->addWidget(lvIndex, 1);
    pcPropertie->addTab(tabIndex, QStringLiteral(" インデックス "));

    // Triggers.
    tabTrigger = new QWidget;
    tabTrigger->setObjectName(QStringLiteral("tabTrigger"));
    auto* tv = new QVBoxLayout(tabTrigger);
    tv->addWidget(new QLabel(QStringLiteral("トリガー一覧："), tabTrigger));
    // Name and owner in columns 0 and 1 are the key by which ShowTriggerBody finds a body, and
    // SetTriggerState tests the mark in column 3, so these positions must stay in step with both
    // methods and with LoadTriggers.
    lvTrigger = makeReportList(tabTrigger, "lvTrigger",
                               {{QStringLiteral("名前"), 150},
                                {QStringLiteral("所有者"), 100},
                                {QStringLiteral("トリガータイプ"), 150},
                                {QStringLiteral("使用可?"), 65},
                                {QStringLiteral("イベント"), 0}});
    centreColumn(lvTrigger, 3);
    tv->addWidget(lvTrigger, 1);
    tv->addWidget(new QLabel(QStringLiteral("トリガー・ボディ："), tabTrigger));
    TriggerBody = new QPlainTextEdit(tabTrigger);
    TriggerBody->setObjectName(QStringLiteral("TriggerBody"));
    TriggerBody->setReadOnly(true);
    TriggerBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tv->addWidget(TriggerBody, 1);
    pcPropertie->addTab(tabTrigger, QStringLiteral(" トリガー "));

    // Storage and statistics.
    tabTableSpace = new QWidget;
    tabTableSpace->setObjectName(QStringLiteral("tabTableSpace"));
    auto* sv = new QVBoxLayout(tabTableSpace);
    Storage = new TStoragePage(tabTableSpace);
    sv->addWidget(Storage);
    sv->addWidget(new QLabel(QStringLiteral("統計情報："), tabTableSpace));
    lvAnalyze = makeReportList(tabTableSpace, "lvAnalyze",
                               {{QStringLiteral("パラメータ"), 464}, {QStringLiteral("値"), 0}});
    lvAnalyze->setSelectionMode(QAbstractItemView::SingleSelection);
    sv->addWidget(lvAnalyze, 1);
    auto* sb = new QHBoxLayout;
    sb->addStretch(1);
    btnDeleteAnalyzeInfo = new QPushButton(QStringLiteral("統計情報の削除(&D)"), tabTableSpace);
    btnDeleteAnalyzeInfo->setObjectName(QStringLiteral("btnDeleteAnalyzeInfo"));
    btnGetAnalyzeInfo = new QPushButton(QStringLiteral("統計情報の収集(&A)..."), tabTableSpace);
    btnGetAnalyzeInfo->setObjectName(QStringLiteral("btnGetAnalyzeInfo"));
    sb->addWidget(btnDeleteAnalyzeInfo);
    sb->addWidget(btnGetAnalyzeInfo);
    sv->addLayout(sb);
    pcPropertie->addTab(tabTableSpace, QStringLiteral(" 記憶領域/統計情報 "));

    // Grants.
    tabGrant = addGrantPage(pcPropertie, lvGrant, btnGrant, 0);
    // Tags run from 1 in the order of this list: tabWhole is 1, tabIndex 3, tabGrant 6.
    // pcPropertieChange picks its loader by these numbers, so a page that is added or moved here
    // needs its case changed there.
    const QList<QWidget*> tabs{tabWhole, tabConstraint, tabIndex, tabTrigger, tabTableSpace, tabGrant};
    for (int i = 0; i < tabs.size(); ++i)
        tabs.at(i)->setProperty("tag", i + 1);

    // Bottom bar.
    auto* bar = new QHBoxLayout;
    btnScript = new QToolButton(this);
    btnScript->setObjectName(QStringLiteral("btnScript"));
    btnScript->setText(QStringLiteral("スクリプト出力(&P)..."));
    // The button has no click handler of its own: a press opens the menu that buildMenus attaches
    // at its end.
    btnScript->setPopupMode(QToolButton::InstantPopup);
    btnDefOutput = new QPushButton(QStringLiteral("テーブル仕様書出力(&D)..."), this);
    btnDefOutput->setObjectName(QStringLiteral("btnDefOutput"));
    btnCancel = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    bar->addWidget(btnScript);
    bar->addWidget(btnDefOutput);
    bar->addStretch(1);
    bar->addWidget(btnCancel);
    bar->addWidget(btnHelp);
    v->addLayout(bar);

    // Connected after the tabs are added, because adding the first tab to an empty tab widget
    // already emits currentChanged, at a time when the other pages would not exist yet.
    connect(pcPropertie, &QTabWidget::currentChanged, this, [this] { pcPropertieChange(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 56);
    });
    connect(btnDefOutput, &QPushButton::clicked, this, [this] { btnDefOutputClick(); });
    connect(btnDeleteAnalyzeInfo, &QPushButton::clicked, this, [this] { btnDeleteAnalyzeInfoClick(); });
    connect(btnGetAnalyzeInfo, &QPushButton::clicked, this, [this] { btnGetAnalyzeInfoClick(); });
    connect(btnGrant, &QPushButton::clicked, this, [this] { btnGrantClick(); });
    connect(Storage->btnTableSpace, &QPushButton::clicked, this, [this] { Storage->showTablespace(this); });
    connect(lvConstraint, &QTreeWidget::itemSelectionChanged, this, [this] { ShowConstraintDef(); });
    connect(lvTrigger, &QTreeWidget::itemSelectionChanged, this, [this] { ShowTriggerBody(); });
    for (QLabel* l : {lblObjectName, lblComments})
        l->installEventFilter(this);
    for (QTreeWidget* list : {lvTableDef, lvConstraint, lvIndex, lvTrigger, lvAnalyze, lvGrant})
        installListKeys(list, true);
    // The class names given here are the ones that the click handlers pass to runNamedDialog, so a
    // renamed dialog class has to be changed in both places.
    zelvar::shell::bindCommandTargets(btnDefOutput, {QStringLiteral("TfrmDefOutput")});
    zelvar::shell::bindCommandTargets(btnGrant, {QStringLiteral("TfrmGrantObject")});
    zelvar::shell::bindCommandTargets(btnGetAnalyzeInfo, {QStringLiteral("TfrmSetAnalyze")});
}

void TfrmPropertieTable::buildMenus()
{
    // Ties a pop-up to a list. The inner lambda captures list, menu and beforeShow by value
    // because it outlives this function. An empty beforeShow is skipped. The requested point of a
    // scrolling view is relative to its viewport, hence the mapping through viewport() rather than
    // through the list itself.
    auto popup = [this](QTreeWidget* list, QMenu* menu, std::function<void()> beforeShow) {
        connect(list, &QWidget::customContextMenuRequested, this, [list, menu, beforeShow](const QPoint& p) {
            if (beforeShow) beforeShow();
            menu->popup(list->viewport()->mapToGlobal(p));
        });
    };
    ColumnListPopup = new QMenu(this);
    ColumnListPopup->setObjectName(QStringLiteral("ColumnListPopup"));
    ColumnCopy1 = ColumnListPopup->addAction(QStringLiteral("ＳＱＬ文の作成(&S)..."));
    ColumnListPopup->addSeparator();
    Copy1 = ColumnListPopup->addAction(QStringLiteral("コピー(&C)"));
    ListCopy1 = ColumnListPopup->addAction(QStringLiteral("リストのコピー(&L)"));
    zelvar::shell::bindCommandTargets(ColumnCopy1, {QStringLiteral("TfrmColumnCopy")});
    connect(ColumnCopy1, &QAction::triggered, this,
            [this] { showColumnCopy(this, lvTableDef, 2, FOwnerName, FObjectName); });
    connect(Copy1, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewCaptions(lvTableDef);
    });
    connect(ListCopy1, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewText(lvTableDef);
    });
    // The selection can change between two openings, so the actions are switched each time just
    // before the menu shows.
    popup(lvTableDef, ColumnListPopup, [this] {
        const bool any = !lvTableDef->selectedItems().isEmpty();
        zelvar::shell::setCommandEnabled(ColumnCopy1, any);
        Copy1->setEnabled(any);
        ListCopy1->setEnabled(any);
    });

    ConstraintPopup = new QMenu(this);
    ConstraintPopup->setObjectName(QStringLiteral("ConstraintPopup"));
    Delete3 = ConstraintPopup->addAction(QStringLiteral("削除(&D)"));
    ConstraintPopup->addSeparator();
    Enable1 = ConstraintPopup->addAction(QStringLiteral("制約を使用可にする(&E)"));
    Disable1 = ConstraintPopup->addAction(QStringLiteral("制約を使用不可にする(&D)"));
    RebuildIndex1 = ConstraintPopup->addAction(QStringLiteral("インデックスの再構築(&B)"));
    zelvar::shell::bindCommandTargets(Delete3, {QStringLiteral("TfrmDropObjectDlg")});
    // The code 21 does two jobs in DropSelected: it goes to the confirmation dialog as the object
    // type, and it selects the constraint branch for the drop and for the reread. Indexes use 1
    // and triggers 12 in the same way.
    connect(Delete3, &QAction::triggered, this, [this] { DropSelected(lvConstraint, 21); });
    connect(Enable1, &QAction::triggered, this, [this] { SetConstraintState(QStringLiteral("ENABLE")); });
    connect(Disable1, &QAction::triggered, this, [this] { SetConstraintState(QStringLiteral("DISABLE")); });
    connect(RebuildIndex1, &QAction::triggered, this, [this] { RebuildSelectedIndexes(true); });
    popup(lvConstraint, ConstraintPopup, [this] {
        // The rebuild applies to the index behind a primary key or unique key.
        const QTreeWidgetItem* item = lvConstraint->currentItem();
        // A current row can remain after it has been deselected, so both are tested. 255 matches
        // neither key image and so hides the action: image 22 shows it, 23 or no selection does
        // not. Only the current row decides, while RebuildSelectedIndexes later filters each
        // selected row.
        const int image = item && item->isSelected() ? itemImage(item) : 255;
        RebuildIndex1->setVisible(!ReadOnlyLogon && (image == 22 || image == 25));
    });

    IndexPopup = new QMenu(this);
    IndexPopup->setObjectName(QStringLiteral("IndexPopup"));
    Delete1 = IndexPopup->addAction(QStringLiteral("削除(&D)"));
    IndexRebuild1 = IndexPopup->addAction(QStringLiteral("インデックスの再構築(&B)"));
    IndexPopup->addSeparator();
    DeleteAnalyze1 = IndexPopup->addAction(QStringLiteral("統計情報の削除(&D)"));
    GetAnalyze1 = IndexPopup->addAction(QStringLiteral("統計情報の収集(&A)..."));
    zelvar::shell::bindCommandTargets(Delete1, {QStringLiteral("TfrmDropObjectDlg")});
    zelvar::shell::bindCommandTargets(GetAnalyze1, {QStringLiteral("TfrmSetAnalyze")});
    connect(Delete1, &QAction::triggered, this, [this] { DropSelected(lvIndex, 1); });
    connect(IndexRebuild1, &QAction::triggered, this, [this] { RebuildSelectedIndexes(false); });
    connect(DeleteAnalyze1, &QAction::triggered, this, [this] { DeleteIndexStatistics(); });
    connect(GetAnalyze1, &QAction::triggered, this, [this] { GatherIndexStatistics(); });
    // No preparation is needed before this menu shows; the visibility of its actions is set once
    // by ApplyStates.
    popup(lvIndex, IndexPopup, nullptr);

    TriggerPopup = new QMenu(this);
    TriggerPopup->setObjectName(QStringLiteral("TriggerPopup"));
    Delete2 = TriggerPopup->addAction(QStringLiteral("削除(&D)"));
    TriggerPopup->addSeparator();
    Enable2 = TriggerPopup->addAction(QStringLiteral("トリガーを使用可にする(&E)"));
    Disable2 = TriggerPopup->addAction(QStringLiteral("トリガーを使用不可にする(&D)"));
    zelvar::shell::bindCommandTargets(Delete2, {QStringLiteral("TfrmDropObjectDlg")});
    connect(Delete2, &QAction::triggered, this, [this] { DropSelected(lvTrigger, 12); });
    connect(Enable2, &QAction::triggered, this, [this] { SetTriggerState(QStringLiteral("ENABLE")); });
    connect(Disable2, &QAction::triggered, this, [this] { SetTriggerState(QStringLiteral("DISABLE")); });
    popup(lvTrigger, TriggerPopup, nullptr);

    RevokePopup = new QMenu(this);
    RevokePopup->setObjectName(QStringLiteral("RevokePopup"));
    Revoke1 = RevokePopup->addAction(QStringLiteral("権限の取り消し(&R)..."));
    zelvar::shell::bindCommandTargets(Revoke1, revokeDialogClasses());
    connect(Revoke1, &QAction::triggered, this, [this] { Revoke1Click(); });
    popup(lvGrant, RevokePopup,
          [this] { zelvar::shell::setCommandEnabled(Revoke1, !lvGrant->selectedItems().isEmpty()); });

    DefOutputPopup = new QMenu(this);
    DefOutputPopup->setObjectName(QStringLiteral("DefOutputPopup"));
    OutputDisplay1 = DefOutputPopup->addAction(QStringLiteral("表示(&D)..."));
    OutputClipboard1 = DefOutputPopup->addAction(QStringLiteral("クリップボードに出力(&C)"));
    OutputPrint1 = DefOutputPopup->addAction(QStringLiteral("印刷(&P)"));
    OutputFile1 = DefOutputPopup->addAction(QStringLiteral("ファイルに出力(&F)..."));
    zelvar::shell::bindCommandTargets(OutputDisplay1, {QStringLiteral("TfrmScript")});
    zelvar::shell::bindCommandTargets(OutputFile1, {QStringLiteral("TfrmScriptOutput")});
    connect(OutputDisplay1, &QAction::triggered, this, [this] { OutputDisplay1Click(); });
    connect(OutputClipboard1, &QAction::triggered, this, [this] { OutputClipboard1Click(); });
    connect(OutputPrint1, &QAction::triggered, this, [this] { OutputPrint1Click(); });
    connect(OutputFile1, &QAction::triggered, this, [this] { OutputFile1Click(); });
    btnScript->setMenu(DefOutputPopup);
}

// A dialog gets a show event each time it is shown, but the data is read only on the first. The
// flag is set before FormShow runs, so a show event that arrives while it is reading does not
// start a second read.
void TfrmPropertieTable::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FShown) return;
    FShown = true;
    FormShow();
}

// Returning true stops the double click here, so the label does not also select a word with it.
// The cast is valid because the test lets through only the two watched pointers, and both are
// QLabel objects.
bool TfrmPropertieTable::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == lblObjectName || watched == lblComments)) {
        QApplication::clipboard()->setText(static_cast<QLabel*>(watched)->text());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The reads share one guarded block, so an exception in an early one skips those after it and
// leaves their widgets empty. ApplyStates stands outside the block and therefore runs even after a
// failed read.
void TfrmPropertieTable::FormShow()
{
    pcPropertie->setCurrentIndex(0);
    TWaitCursor wait;
    setWindowTitle(QStringLiteral("テーブルのプロパティ - ") + FOwnerName + QLatin1Char('.') + FObjectName);
    guarded(
        [&] {
            TObjectInfo info;
            GetObjectInfo(FOwnerName, FObjectName, info);
            lblObjectName->setText(info.ObjectName);
            lblComments->setText(info.Comments);
            lblComments->setToolTip(info.Comments);
            lblOwner->setText(info.Owner);
            lblCreate->setText(info.Created);
            lblUpdate->setText(info.LastDdlTime);
            // Constraints are read before columns, here and after a constraint drop. Keep that
            // order, as a column list may draw on ConstraintList as well as on ColumnDefList.
            FillConstraints();
            FillColumns();
            // The count is made only for a DBA user. A result of zero or below leaves both labels
            // hidden. The English locale fixes the grouping whatever the system setting: 1234567
            // is shown as 1,234,567.
            if (IsDbaUser) {
                const int rows = GetTableRowCount(FOwnerName, FObjectName);
                if (rows > 0) {
                    lblCount->setText(QLocale(QLocale::English).toString(rows));
                    lblCountTitle->show();
                    lblCount->show();
                }
            }
            return true;
        },
        false);
    ApplyStates();
}

// A read-only logon hides each action that changes the database and disables the statistics
// buttons; granting also needs a DBA user. This runs once, so code that later sets the state of
// one of these controls has to test ReadOnlyLogon itself, as LoadStorage and the constraint pop-up
// do.
void TfrmPropertieTable::ApplyStates()
{
    const bool writable = !ReadOnlyLogon;
    if (!writable) {
        btnDeleteAnalyzeInfo->setEnabled(false);
        btnGetAnalyzeInfo->setEnabled(false);
    }
    for (QAction* a : {Delete3, Enable1, Disable1, RebuildIndex1, Delete1, IndexRebuild1, DeleteAnalyze1,
                       GetAnalyze1, Delete2, Enable2, Disable2, Revoke1})
        a->setVisible(writable);
    zelvar::shell::setCommandEnabled(btnGrant, IsDbaUser && writable);
}

// A reader that returns false leaves the rows already shown in place, since the list is refilled
// only after a successful read.
void TfrmPropertieTable::FillColumns()
{
    if (!GetTableDefinition(FOwnerName, FObjectName)) return;
    fillColumnList(lvTableDef, ColumnDefList, ColumnLayout::TableProperties);
}

// The list is cleared only once the read has succeeded, so a refused read keeps the old rows. The
// image stored with each row is more than decoration: DropSelected and RebuildSelectedIndexes use
// it to tell the constraint kinds apart.
void TfrmPropertieTable::FillConstraints()
{
    if (!GetTableConstraints(FOwnerName, FObjectName)) return;
    lvConstraint->clear();
    for (const TTableConstraintInfo& c : firstConstraintRecords(ConstraintList)) {
        // Quotes are removed only for primary and foreign keys. In a check condition the double
        // quotes are part of the SQL text, and taking them out could change its meaning.
        // ShowConstraintDef later builds its clause from the text shown here.
        QString content = constraintContent(c);
        if (c.ConstraintType == QLatin1String("P") || c.ConstraintType == QLatin1String("R"))
            content = RemoveDoubleQuotes(content);
        addListItem(lvConstraint,
                    {c.ConstraintName, constraintTypeText(c.ConstraintType), stateMark(c.Status), content},
                    constraintImage(c.ConstraintType));
    }
    // The definition below the list belonged to a row that has just been removed, so it is reset
    // together with the list.
    lblConstraintDef->setText(QStringLiteral("制約の定義："));
    ConstraintDef->clear();
}

// Builds the clause from the shown name, type text and content of the row, not from the constraint
// record, so a change in how FillConstraints words these columns also changes the clause. With
// several rows selected the current one is used; if the current row is not selected, the previous
// text stays.
void TfrmPropertieTable::ShowConstraintDef()
{
    QTreeWidgetItem* item = lvConstraint->currentItem();
    if (!item || !item->isSelected()) return;
    lblConstraintDef->setText(QStringLiteral("制約の定義：") + item->text(0));
    ConstraintDef->setText(MakeConstraintClause(item->text(0), item->text(1), item->text(3)));
}

bool TfrmPropertieTable::LoadIndexes()
{
    GetTableIndexes(FOwnerName, FObjectName);
    lvIndex->clear();
    // The mark answers whether duplicates are allowed, so a unique index (Uniqueness 1) gets × and
    // any other value gets ○. The columns are fetched by one call per index; an exception in one
    // of them leaves the list partly filled, and guarded then reports failure so that the page is
    // read again on the next visit. The image 1 is the kind code that DropSelected hands to
    // DropObject.
    for (const TIndexInfo& i : TableIndexList)
        addListItem(lvIndex,
                    {i.IndexName, i.IndexType, i.Uniqueness == 1 ? QStringLiteral("×") : QStringLiteral("○"),
                     i.Status, i.TablespaceName, GetIndexColumnList(FOwnerName, i.IndexName)},
                    1);
    return true;
}

// FTriggers is kept after the list is filled because the rows hold no body text; ShowTriggerBody
// looks it up there. The list and FTriggers must therefore be refreshed together. The image 12 on
// each row is the kind code used when a trigger is dropped.
bool TfrmPropertieTable::LoadTriggers()
{
    if (!GetTableTriggers(FOwnerName, FObjectName, FTriggers)) return false;
    lvTrigger->clear();
    for (const TTriggerDefInfo& t : FTriggers)
        addListItem(lvTrigger,
                    {t.TriggerName, t.Owner, t.TriggerType, stateMark(t.Status), t.TriggeringEvent}, 12);
    TriggerBody->clear();
    return true;
}

void TfrmPropertieTable::ShowTriggerBody()
{
    QTreeWidgetItem* item = lvTrigger->currentItem();
    if (!item || !item->isSelected()) return;
    // Triggers on one table can belong to different schemas and share a name, so the owner has to
    // match too; by name alone the body of another trigger could appear.
    for (const TTriggerDefInfo& t : FTriggers)
        if (t.TriggerName == item->text(0) && t.Owner == item->text(1)) {
            TriggerBody->setPlainText(t.TriggerBody);
            return;
        }
}

// Called on the first visit to the page and again after table statistics are deleted or gathered,
// when it runs regardless of FStorageLoaded. The reader fills TableStorage, from which both the
// storage page and the statistics list are filled.
bool TfrmPropertieTable::LoadStorage()
{
    ++FStorageReads;
    if (!GetTableStorage(FOwnerName, FObjectName)) return false;
    Storage->fill(TableStorage, TableHasNoTablespace());
    const TTableSpaceInfo& s = TableStorage;
    const QList<QPair<const char*, int>> rows{{"NUM_ROWS", s.NumRows},
                                              {"BLOCKS", s.Blocks},
                                              {"EMPTY_BLOCKS", s.EmptyBlocks},
                                              {"AVG_SPACE", s.AvgSpace},
                                              {"AVG_ROW_LEN", s.AvgRowLen},
                                              {"CHAIN_CNT", s.ChainCnt},
                                              {"AVG_SPACE_FREELIST_BLOCKS", s.AvgSpaceFreelistBlocks},
                                              {"NUM_FREELIST_BLOCKS", s.NumFreelistBlocks}};
    lvAnalyze->clear();
    for (const auto& r : rows)
        addListItem(lvAnalyze, {QLatin1String(r.first), QString::number(r.second)}, 2);
    // Statistics buttons stay off for a read-only logon and for tables owned by SYS. The
    // comparison is case-sensitive, so the owner is expected in upper case.
    const bool statistics = !ReadOnlyLogon && FOwnerName != QLatin1String("SYS");
    btnDeleteAnalyzeInfo->setEnabled(statistics);
    zelvar::shell::setCommandEnabled(btnGetAnalyzeInfo, statistics);
    return true;
}

// True means that the list shows a fresh read, and callers use it to set FGrantLoaded. On false
// the old rows remain.
bool TfrmPropertieTable::LoadGrants()
{
    if (!GetObjectGrants(FOwnerName, FObjectName)) return false;
    fillGrantList(lvGrant, ObjectGrantList);
    return true;
}

// Each flag stores the result of its loader, so a page is read once when that works and tried
// again on the next visit when it fails: if LoadIndexes throws, FIndexLoaded stays false, and
// leaving the tab and coming back reads again. Tags 1 and 2 fall to the default because FormShow
// has already read those pages.
void TfrmPropertieTable::pcPropertieChange()
{
    QWidget* page = pcPropertie->currentWidget();
    if (!page) return;
    TWaitCursor wait;
    switch (page->property("tag").toInt()) {
    case 3:
        if (!FIndexLoaded) FIndexLoaded = guarded([this] { return LoadIndexes(); }, false);
        break;
    case 4:
        if (!FTriggerLoaded) FTriggerLoaded = guarded([this] { return LoadTriggers(); }, false);
        break;
    case 5:
        if (!FStorageLoaded) FStorageLoaded = guarded([this] { return LoadStorage(); }, false);
        break;
    case 6:
        if (!FGrantLoaded) FGrantLoaded = guarded([this] { return LoadGrants(); }, false);
        break;
    default:
        break;
    }
}

// Asks once for the whole selection, drops the rows from top to bottom and then rereads the list.
// typeCode is 21 for constraints, 1 for indexes and 12 for triggers. The cascade choice reaches
// only the constraint branch.
void TfrmPropertieTable::DropSelected(QTreeWidget* list, int typeCode)
{
    const QList<QTreeWidgetItem*> items = selectedInOrder(list);
    if (items.isEmpty()) return;
    QStringList checked;
    if (runNamedDialog(QStringLiteral("TfrmDropObjectDlg"), nullptr, FOwnerName, FObjectName, typeCode,
                       &checked, {}, items.size() > 1) != QDialog::Accepted)
        return;
    // This option is declared outside the class and keeps its value after the call. It is set anew
    // from the check box on each confirmed drop, before the loop below reads it.
    OptIgnoreDropErrors = checked.contains(QStringLiteral("cbDropError"));
    const bool cascade = checked.contains(QStringLiteral("cbCascade1"));
    guarded(
        [&] {
            // A constraint row whose image is outside 22 to 25 counts as failed without reaching
            // DropConstraint. A false result ends the loop unless drop errors are ignored: with
            // three rows and a failure on the second, the third is dropped only when that option
            // is ticked.
            for (QTreeWidgetItem* item : items) {
                const int image = itemImage(item);
                bool ok = false;
                if (typeCode == 21) {
                    ok = image >= 22 && image <= 25 &&
                         DropConstraint(image, FOwnerName, item->text(0), cascade, FObjectName);
                } else {
                    QString verb;
                    ok = DropObject(image, FOwnerName, item->text(0), false, false, false, verb);
                }
                if (!ok && !OptIgnoreDropErrors) break;
            }
            return true;
        },
        false);
    // Rereads in a separate guarded block, so the list is refreshed even if the drop was cut
    // short, since earlier rows may already be gone. Columns are reread after a constraint drop
    // because removing a NOT NULL constraint changes a column.
    guarded(
        [&] {
            if (typeCode == 21) {
                FillConstraints();
                FillColumns();
            } else if (typeCode == 1) {
                LoadIndexes();
            } else {
                LoadTriggers();
                TriggerBody->clear();
            }
            return true;
        },
        false);
}

// Only rows whose mark shows the opposite state are altered: with one row at ○ and one at ×,
// ENABLE touches just the × row. Any action text other than ENABLE selects the ○ rows. The reread
// has its own guarded block, so changes made before an error still become visible.
void TfrmPropertieTable::SetConstraintState(const QString& action)
{
    const QString shown = action == QLatin1String("ENABLE") ? QStringLiteral("×") : QStringLiteral("○");
    guarded(
        [&] {
            for (QTreeWidgetItem* item : selectedInOrder(lvConstraint))
                if (item->text(2) == shown)
                    AlterConstraintState(FOwnerName, FObjectName, item->text(0), action);
            return true;
        },
        false);
    guarded(
        [&] {
            FillConstraints();
            return true;
        },
        false);
}

// Works like SetConstraintState, but the mark is in column 3 of this list. LoadTriggers then
// renews the marks and FTriggers, and empties the body box.
void TfrmPropertieTable::SetTriggerState(const QString& action)
{
    const QString shown = action == QLatin1String("ENABLE") ? QStringLiteral("×") : QStringLiteral("○");
    guarded(
        [&] {
            for (QTreeWidgetItem* item : selectedInOrder(lvTrigger))
                if (item->text(3) == shown)
                    AlterTriggerState(FOwnerName, QuoteObjectName(item->text(0)), action);
            return true;
        },
        false);
    guarded([&] { return LoadTriggers(); }, false);
}

void TfrmPropertieTable::RebuildSelectedIndexes(bool constraintIndexes)
{
    QTreeWidget* list = constraintIndexes ? lvConstraint : lvIndex;
    const QList<QTreeWidgetItem*> items = selectedInOrder(list);
    if (items.isEmpty()) return;
    bool all = true;
    TWaitCursor wait;
    for (QTreeWidgetItem* item : items) {
        const int image = itemImage(item);
        // A key constraint's index carries the constraint's name.
        if (constraintIndexes && image != 22 && image != 25) continue;
        // The call stands to the left of && so that it runs for each row, even after a failure.
        // With results true, false, true the third index is still rebuilt and all ends as false.
        // Written the other way round, the first failure would skip the remaining rows.
        all = guarded([&] { return RebuildIndexOnline(FOwnerName, item->text(0)); }, false) && all;
    }
    if (all)
        ShowMsg(QStringLiteral("インデックスの再構築が完了しました｡"), 0);
    else
        ShowMsg(QStringLiteral("インデックスの再構築に失敗しました！"), 1);
}

// Code 1 stands for an index here, where the table button passes 0. The list is not reread,
// because none of its columns shows statistics.
void TfrmPropertieTable::DeleteIndexStatistics()
{
    const QList<QTreeWidgetItem*> items = selectedInOrder(lvIndex);
    if (items.isEmpty()) return;
    bool all = true;
    for (QTreeWidgetItem* item : items)
        all = guarded([&] { return DeleteStatistics(1, FOwnerName, item->text(0)); }, false) && all;
    if (all)
        ShowMsg(QStringLiteral("オブジェクトの統計情報を削除しました。"), 0);
    else
        ShowMsg(QStringLiteral("統計情報の削除に失敗しました！"), 1);
}

namespace {

// Runs the statistics dialog; false unless confirmed. choice: {"COMPUTE"} or
// {"ESTIMATE", size, "ROWS" or "PERCENT"}.
bool askStatistics(QWidget* owner, const QString& objOwner, const QString& name, int typeCode,
                   QStringList& choice)
{
    // The dialog has to run before choice is tested, which the left-to-right order of && ensures.
    // An accepted dialog with an empty choice counts as cancelled, and this protects gather, which
    // takes the first entry without checking.
    return runNamedDialog(QStringLiteral("TfrmSetAnalyze"), owner, objOwner, name, typeCode, &choice) ==
               QDialog::Accepted &&
           !choice.isEmpty();
}

// choice must not be empty. Anything but COMPUTE is treated as an estimate, and any unit but ROWS
// as a percentage: {"ESTIMATE", "20", "PERCENT"} gives size 20 and unit 1. A missing or
// non-numeric size becomes 0.
bool gather(int typeCode, const QString& owner, const QString& name, const QStringList& choice)
{
    if (choice.first() == QLatin1String("COMPUTE")) return ComputeStatistics(typeCode, owner, name);
    const int size = choice.value(1).toInt();
    const int unit = choice.value(2) == QLatin1String("ROWS") ? 0 : 1;
    return EstimateStatistics(typeCode, owner, name, size, unit);
}

} // namespace

// The dialog is shown once, with the name of the topmost selected index, and the choice made there
// is applied to each selected index in turn. A failure on one does not stop the others.
void TfrmPropertieTable::GatherIndexStatistics()
{
    const QList<QTreeWidgetItem*> items = selectedInOrder(lvIndex);
    if (items.isEmpty()) return;
    QStringList choice;
    if (!askStatistics(this, FOwnerName, items.first()->text(0), 1, choice)) return;
    bool all = true;
    TWaitCursor wait;
    for (QTreeWidgetItem* item : items)
        all = guarded([&] { return gather(1, FOwnerName, item->text(0), choice); }, false) && all;
    if (all)
        ShowMsg(QStringLiteral("オブジェクトの統計情報を収集しました。"), 0);
    else
        ShowMsg(QStringLiteral("統計情報の収集に失敗しました！"), 1);
}

void TfrmPropertieTable::btnDeleteAnalyzeInfoClick()
{
    if (guarded([&] { return DeleteStatistics(0, FOwnerName, FObjectName); }, false)) {
        // The reread replaces the old figures on the page. Its result is not used: the deletion
        // has succeeded by then, so the success message is right even if the reread shows an error
        // of its own.
        guarded([this] { return LoadStorage(); }, false);
        ShowMsg(QStringLiteral("オブジェクトの統計情報を削除しました。"), 0);
    } else {
        ShowMsg(QStringLiteral("統計情報の削除に失敗しました！"), 1);
    }
}

void TfrmPropertieTable::btnGetAnalyzeInfoClick()
{
    QStringList choice;
    if (!askStatistics(this, FOwnerName, FObjectName, 0, choice)) return;
    bool ok = false;
    {
        // The inner block limits the wait cursor object to the gathering itself, so it is gone
        // before a result message waits for the user.
        TWaitCursor wait;
        ok = guarded([&] { return gather(0, FOwnerName, FObjectName, choice); }, false);
    }
    if (ok) {
        guarded([this] { return LoadStorage(); }, false);
        ShowMsg(QStringLiteral("オブジェクトの統計情報を収集しました。"), 0);
    } else {
        ShowMsg(QStringLiteral("統計情報の収集に失敗しました！"), 1);
    }
}

// The grant list is reread however the dialog was closed, as its result is not looked at. Setting
// the flag spares a second read when the grants tab is first opened afterwards; a failed read
// leaves the flag as it was.
void TfrmPropertieTable::btnGrantClick()
{
    runNamedDialog(QStringLiteral("TfrmGrantObject"), this, FOwnerName, FObjectName, 0);
    if (guarded([this] { return LoadGrants(); }, false)) FGrantLoaded = true;
}

void TfrmPropertieTable::Revoke1Click()
{
    // A false result skips the reread and keeps the shown list.
    if (!revokeSelectedGrants(this, lvGrant, 0, FOwnerName, FObjectName)) return;
    if (guarded([this] { return LoadGrants(); }, false)) FGrantLoaded = true;
}

// Reads the DDL anew on each call, so the script reflects the table as it is now and follows the
// current index and grant options. After an error the list is returned as far as it had been
// filled, possibly empty.
QStringList TfrmPropertieTable::TableScript() const
{
    QStringList script;
    guarded(
        [&] {
            GetTableDdl(FOwnerName, FObjectName, false, OptAddIndex, OptAddGrant, script);
            return true;
        },
        false);
    return script;
}

void TfrmPropertieTable::OutputDisplay1Click()
{
    if (frmMain) frmMain->ShowScriptDialog(FOwnerName, FObjectName, 0, TableScript());
}

void TfrmPropertieTable::OutputClipboard1Click()
{
    QApplication::clipboard()->setText(TableScript().join(QStringLiteral("\r\n")));
    ShowMsg(QStringLiteral("スクリプトをクリップボードにコピーしました。"), 0);
}

void TfrmPropertieTable::OutputPrint1Click()
{
    if (!frmMain) return;
    frmMain->PrepareScriptPrint(FOwnerName + QLatin1Char('.') + FObjectName +
                                    QStringLiteral(" のスクリプト内容"),
                                TableScript().join(QStringLiteral("\r\n")), true);
}

void TfrmPropertieTable::OutputFile1Click()
{
    // Unlike the other outputs, this one passes no script text but an entry of type code, name and
    // owner, for example "0,EMP,SCOTT" for table EMP of SCOTT.
    const QStringList objects{QStringLiteral("0,") + FObjectName + QLatin1Char(',') + FOwnerName};
    runNamedDialog(QStringLiteral("TfrmScriptOutput"), this, FOwnerName, FObjectName, 0, nullptr, objects);
}

void TfrmPropertieTable::btnDefOutputClick()
{
    // One object for the definition workbook output: name, owner, type, seven empty fields and
    // the comment, in the order of the output's object records.
    QStringList record{FObjectName, FOwnerName, QStringLiteral("TABLE")};
    // The padding fixes the position of the comment: three fields at 0 to 2, seven empty ones at 3
    // to 9, and the comment at 10. It is taken from the label, so it is the text that FormShow
    // last read.
    for (int i = 0; i < 7; ++i)
        record << QString();
    record << lblComments->text();
    runNamedDialog(QStringLiteral("TfrmDefOutput"), this, FOwnerName, FObjectName, 1, nullptr, record);
}

namespace zelvar::browser {

// Registers the dialog under its class name, so that other windows can open it by that name
// without including its class. This has to run before the first such request.
void registerTablePropertiesDialog()
{
    zelvar::shell::WindowClass cls;
    cls.showModal = [](const zelvar::shell::WindowArgs& args) {
        // The dialog lives only for this modal call. Owner and name must be set before
        // runPropertyDialog shows it, because the first show event uses them at once for its
        // reads.
        TfrmPropertieTable dialog(args.owner);
        dialog.SetOwnerName(args.objectOwner);
        dialog.SetObjectName(args.objectName);
        return runPropertyDialog(&dialog);
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmPropertieTable"), std::move(cls));
}

} // namespace zelvar::browser
