/*
 * Shows the definition of a table (object type 0) or view (2): the columns on top and, below them,
 * pages for properties, storage, query text, execution plan and grants. ShowView switches the
 * window between data and definition and loads the definition at the first switch; the page
 * reloads itself after a drop or a change of state. The readers leave their results in shared
 * lists such as ConstraintList and ColumnDefList, so loading copies a list before it calls the
 * next reader. Loading runs under guardedDef, which turns exceptions into messages.
 */
#include "browser/TableDefinition.h"

#include "browser/TableView.h"
#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "core/Constraints.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ObjectActions.h"
#include "core/ObjectLookups.h"
#include "core/PrivilegeReaders.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SourceDdl.h"
#include "core/StorageReaders.h"
#include "core/TableDdl.h"
#include "oci/OCIErrors.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"
#include "treelist/PlanTree.h"
#include "treelist/TreeList.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace zelvar::browser;
using namespace zelvar::platform;

namespace {

// Image of the group rows in the property tree. It also serves as a marker: PropertiePopupPopup
// takes a row with any other image for a constraint, index or trigger.
constexpr int FolderImage = 36;

// Runs f and passes on its result; an exception is shown as a message and becomes false. False
// therefore means either that f gave up quietly or that the user has already been told, and
// callers need no message of their own. Work done before the exception is not undone.
template <typename F> bool guardedDef(F f)
{
    try {
        return f();
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromLocal8Bit(e.what()), 1);
    }
    return false;
}

// Takes the numbers NodeKind returns. Anything but 1 and 12 is named a constraint, which matches
// NodeKind's fallback of 21.
QString kindCaption(int kind)
{
    if (kind == 1) return QStringLiteral("インデックス");
    if (kind == 12) return QStringLiteral("トリガー");
    return QStringLiteral("制約");
}

} // namespace

// The order matters: buildMenus connects to widgets that buildPage creates, and SetPageVisibility
// needs the finished tabs. Nothing is read from the database here; that waits for LoadDefinition.
TTableDefinitionPage::TTableDefinitionPage(QWidget* parent, const QString& owner, const QString& name,
                                           int objectType)
    : QWidget(parent), FOwnerName(owner), FObjectName(name), FObjectType(objectType)
{
    buildPage();
    buildMenus();
    SetPageVisibility();
}

TTableDefinitionPage::~TTableDefinitionPage()
{
    FExplainRows.clear();
    ClearTriggerDefList(FTriggers);
}

// Creates every tab whatever the object type, and SetPageVisibility hides those that do not apply.
// The widget pointers are thus valid for tables and views alike, and other methods can use them
// without a check.
void TTableDefinitionPage::buildPage()
{
    setObjectName(QStringLiteral("tabDefInfo"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, this);
    // Neither the column list nor the tabs can be dragged down to nothing.
    split->setChildrenCollapsible(false);
    v->addWidget(split);
    lvTableDef = makeReportList(split, "lvTableDef",
                                {{QStringLiteral("名前"), 150},
                                 {QStringLiteral("データ型"), 80},
                                 {QStringLiteral("長さ"), 65},
                                 {QStringLiteral("Null可?"), 65},
                                 {QStringLiteral("デフォルト値"), 100},
                                 {QStringLiteral("コメント"), 0}});
    centreColumn(lvTableDef, 3);
    installListKeys(lvTableDef, false);

    pcDefinition = new QTabWidget(split);
    pcDefinition->setObjectName(QStringLiteral("pcDefinition"));
    tabPropertie = new QWidget;
    tabPropertie->setObjectName(QStringLiteral("tabPropertie"));
    auto* pv = new QVBoxLayout(tabPropertie);
    pv->setContentsMargins(0, 0, 0, 0);
    tlPropertie = new TTreeList(tabPropertie);
    tlPropertie->setObjectName(QStringLiteral("tlPropertie"));
    tlPropertie->setSections({{QStringLiteral("名前"), 200, Qt::AlignLeft},
                              {QStringLiteral("タイプ"), 150, Qt::AlignLeft},
                              {QStringLiteral("内容"), 350, Qt::AlignLeft},
                              {QStringLiteral("状態"), 155, Qt::AlignLeft}});
    tlPropertie->setImages(objectImagePixmaps());
    tlPropertie->setReadOnly(true);
    tlPropertie->setRowSelect(true);
    tlPropertie->setContextMenuPolicy(Qt::CustomContextMenu);
    pv->addWidget(tlPropertie);
    pcDefinition->addTab(tabPropertie, QStringLiteral(" プロパティ "));

    tabTableSpace = new QWidget;
    tabTableSpace->setObjectName(QStringLiteral("tabTableSpace"));
    auto* sv = new QVBoxLayout(tabTableSpace);
    sv->setContentsMargins(0, 0, 0, 0);
    Storage = new TStoragePage(tabTableSpace);
    sv->addWidget(Storage);
    sv->addStretch(1);
    pcDefinition->addTab(tabTableSpace, QStringLiteral(" 記憶領域 "));

    tabText = new QWidget;
    tabText->setObjectName(QStringLiteral("tabText"));
    auto* tv = new QVBoxLayout(tabText);
    tv->setContentsMargins(0, 0, 0, 0);
    SQLText = new TEditorEx(tabText);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    // The editor takes over the settings kept by the main window; without a main window it keeps
    // its defaults.
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(SQLText);
    SQLText->setReadOnly(true);
    SQLText->setContextMenuPolicy(Qt::CustomContextMenu);
    tv->addWidget(SQLText);
    pcDefinition->addTab(tabText, QStringLiteral(" 問合せテキスト"));

    tabExplanPlan = new QWidget;
    tabExplanPlan->setObjectName(QStringLiteral("tabExplanPlan"));
    auto* ev = new QVBoxLayout(tabExplanPlan);
    ev->setContentsMargins(0, 0, 0, 0);
    tlExplan = new TTreeList(tabExplanPlan);
    tlExplan->setObjectName(QStringLiteral("tlExplan"));
    zelvar::treelist::setupPlanTree(tlExplan);
    tlExplan->setSections({{QStringLiteral("操作"), 350, Qt::AlignLeft},
                           {QStringLiteral("オブジェクト"), 200, Qt::AlignLeft},
                           {QStringLiteral("コスト"), 93, Qt::AlignRight},
                           {QStringLiteral("カーディナリティ"), 110, Qt::AlignRight},
                           {QStringLiteral("バイト数"), 93, Qt::AlignRight}});
    tlExplan->setContextMenuPolicy(Qt::CustomContextMenu);
    ev->addWidget(tlExplan);
    pcDefinition->addTab(tabExplanPlan, QStringLiteral(" 実行計画 "));

    tabGrant = new QWidget;
    tabGrant->setObjectName(QStringLiteral("tabGrant"));
    auto* gv = new QVBoxLayout(tabGrant);
    gv->setContentsMargins(0, 0, 0, 0);
    lvGrant = makeReportList(tabGrant, "lvGrant",
                             {{QStringLiteral("権限の付与先"), 145},
                              {QStringLiteral("権限名"), 145},
                              {QStringLiteral("所有者"), 145},
                              {QStringLiteral("オブジェクト名"), 200},
                              {QStringLiteral("GRANT OPTION"), 0}});
    installListKeys(lvGrant, false);
    gv->addWidget(lvGrant);
    pcDefinition->addTab(tabGrant, QStringLiteral(" オブジェクト権限 "));
    // Index 1 is the tab widget: it takes the extra height when the window grows.
    split->setStretchFactor(1, 1);

    connect(tlExplan->header(), &QHeaderView::sectionResized, this, [this] { tlExplan->Refresh(); });
    connect(tlPropertie->header(), &QHeaderView::sectionResized, this, [this] { tlPropertie->Refresh(); });
    // Lets eventFilter see the tree's resize events, on which the width of the content column
    // depends.
    tlPropertie->installEventFilter(this);
    connect(Storage->btnTableSpace, &QPushButton::clicked, this, [this] { Storage->showTablespace(this); });
    // selectedChild gives null on a group row, so a double-click there is left to the tree's own
    // handling.
    connect(tlPropertie, &QTreeView::doubleClicked, this, [this] {
        if (selectedChild() && frmMain) frmMain->ShowNotAvailableMessage();
    });
    connect(tlExplan, &QTreeView::doubleClicked, this,
            [this] { showPlanObjectProperties(tlExplan->Selected()); });
    connect(SQLText, &QsciScintilla::SCN_DOUBLECLICK, this, [this](int, int, int) {
        if (frmMain) frmMain->SelectEditorToken(SQLText);
    });
}

bool TTableDefinitionPage::eventFilter(QObject* watched, QEvent* event)
{
    // The content column takes the width the other three leave.
    if (watched == tlPropertie && event->type() == QEvent::Resize)
        tlPropertie->header()->resizeSection(2, std::max(100, tlPropertie->width() - 505));
    // The resize is only observed: the base class returns false, so the tree still handles the
    // event itself.
    return QWidget::eventFilter(watched, event);
}

// Builds the context menus once. Where entries depend on the selection or on the logon, the
// handler that opens the menu adjusts them just before popup, so they follow the state at that
// moment.
void TTableDefinitionPage::buildMenus()
{
    ColumnListPopup = new QMenu(this);
    ColumnListPopup->setObjectName(QStringLiteral("ColumnListPopup"));
    ColumnCopy2 = ColumnListPopup->addAction(QStringLiteral("ＳＱＬ文の作成(&S)..."));
    ColumnListPopup->addSeparator();
    Copy2 = ColumnListPopup->addAction(QStringLiteral("コピー(&C)"));
    ListCopy2 = ColumnListPopup->addAction(QStringLiteral("リストのコピー(&L)"));
    zelvar::shell::bindCommandTargets(ColumnCopy2, {QStringLiteral("TfrmColumnCopy")});
    connect(ColumnCopy2, &QAction::triggered, this,
            [this] { showColumnCopy(this, lvTableDef, 1, FOwnerName, FObjectName); });
    connect(Copy2, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewCaptions(lvTableDef);
    });
    connect(ListCopy2, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewText(lvTableDef);
    });
    connect(lvTableDef, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ColumnListPopup->popup(lvTableDef->viewport()->mapToGlobal(p)); });

    PropertiePopup = new QMenu(this);
    PropertiePopup->setObjectName(QStringLiteral("PropertiePopup"));
    pmNewObject1 = PropertiePopup->addAction(QStringLiteral("新規作成(&N)..."));
    pmEditObject1 = PropertiePopup->addAction(QStringLiteral("編集(&E)..."));
    pmDeleteObject1 = PropertiePopup->addAction(QStringLiteral("削除(&D)..."));
    pmEnableSeparator = PropertiePopup->addSeparator();
    pmEnable1 = PropertiePopup->addAction(QStringLiteral("トリガーを使用可にする"));
    pmDisable1 = PropertiePopup->addAction(QStringLiteral("トリガーを使用不可にする"));
    PropertiePopup->addSeparator();
    pmCopy1 = PropertiePopup->addAction(QStringLiteral("コピー(&C)"));
    connect(pmNewObject1, &QAction::triggered, this, [] {
        if (frmMain) frmMain->ShowNotAvailableMessage();
    });
    connect(pmEditObject1, &QAction::triggered, this, [] {
        if (frmMain) frmMain->ShowNotAvailableMessage();
    });
    connect(pmDeleteObject1, &QAction::triggered, this, [this] { pmDeleteObject1Click(); });
    // The argument chooses the direction in pmEnableClick: 1 enables, 2 disables. The captions are
    // set for the selected row each time the menu opens.
    connect(pmEnable1, &QAction::triggered, this, [this] { pmEnableClick(1); });
    connect(pmDisable1, &QAction::triggered, this, [this] { pmEnableClick(2); });
    connect(pmCopy1, &QAction::triggered, this, [this] {
        if (TTreeNode* node = selectedChild()) QApplication::clipboard()->setText(node->Text());
    });
    connect(tlPropertie, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // Without a selected row there is nothing the entries could act on, so the menu does not
        // open.
        if (!tlPropertie->Selected()) return;
        PropertiePopupPopup();
        PropertiePopup->popup(tlPropertie->viewport()->mapToGlobal(p));
    });

    EditorPopup = new QMenu(this);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    Copy3 = EditorPopup->addAction(QStringLiteral("コピー(&C)"));
    SelectAll3 = EditorPopup->addAction(QStringLiteral("すべてを選択(&S)"));
    EditorPopup->addSeparator();
    Option3 = EditorPopup->addAction(QStringLiteral("オプション(&O)..."));
    connect(Copy3, &QAction::triggered, this, [this] {
        QApplication::clipboard()->clear();
        SQLText->copy();
    });
    connect(SelectAll3, &QAction::triggered, this, [this] {
        SQLText->selectAll(true);
        if (frmMain) frmMain->GotoEditorPosition(SQLText, 0, 0);
    });
    connect(Option3, &QAction::triggered, this, [this] {
        // The conditions are tested from left to right: without a main window no dialog opens, and
        // only a result of 1 applies the editor settings again.
        if (frmMain && frmMain->ShowOptionsDialog(4) == 1 && frmMain->EditorProp)
            frmMain->EditorProp->AssignTo(SQLText);
    });
    connect(SQLText, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // Compares lengths to see whether anything is still unselected: with 120 characters of
        // text and all 120 selected the entry is disabled. An empty text disables it too, as 0 is
        // not less than 0.
        SelectAll3->setEnabled(SQLText->selectedText().size() < SQLText->text().size());
        Copy3->setEnabled(SQLText->hasSelectedText());
        EditorPopup->popup(SQLText->mapToGlobal(p));
    });

    ExplanPlanPopup = new QMenu(this);
    ExplanPlanPopup->setObjectName(QStringLiteral("ExplanPlanPopup"));
    Open2 = ExplanPlanPopup->addAction(QStringLiteral("テーブルを開く(&O)"));
    Property2 = ExplanPlanPopup->addAction(QStringLiteral("プロパティ(&R)"));
    ExplanPlanPopup->addSeparator();
    SaveExplan2 = ExplanPlanPopup->addAction(QStringLiteral("実行計画の保存(&S)"));
    zelvar::shell::bindCommandTargets(Open2, {QStringLiteral("TfrmTableView")});
    zelvar::shell::bindCommandTargets(Property2, zelvar::shell::propertyDialogClasses());
    connect(Open2, &QAction::triggered, this, [this] { openPlanObject(tlExplan->Selected()); });
    connect(Property2, &QAction::triggered, this, [this] { showPlanObjectProperties(tlExplan->Selected()); });
    connect(SaveExplan2, &QAction::triggered, this, [this] { SaveExplan2Click(); });
    connect(tlExplan, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        ExplanPlanPopupPopup();
        ExplanPlanPopup->popup(tlExplan->viewport()->mapToGlobal(p));
    });

    RevokePopup = new QMenu(this);
    RevokePopup->setObjectName(QStringLiteral("RevokePopup"));
    Revoke1 = RevokePopup->addAction(QStringLiteral("権限の取り消し(&R)..."));
    zelvar::shell::bindCommandTargets(Revoke1, revokeDialogClasses());
    connect(Revoke1, &QAction::triggered, this, [this] { Revoke1Click(); });
    connect(lvGrant, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        zelvar::shell::setCommandEnabled(Revoke1, !lvGrant->selectedItems().isEmpty());
        // A read-only logon hides the revoke command altogether, whatever is selected.
        Revoke1->setVisible(!ReadOnlyLogon);
        RevokePopup->popup(lvGrant->viewport()->mapToGlobal(p));
    });
}

// Type 0 gets the property and storage tabs, any other type the query text and plan; the grants
// are shown for both. ShowView calls this at each switch to the definition, so it must give the
// same result when repeated.
void TTableDefinitionPage::SetPageVisibility()
{
    const bool table = FObjectType == 0;
    pcDefinition->setTabVisible(pcDefinition->indexOf(tabPropertie), table);
    pcDefinition->setTabVisible(pcDefinition->indexOf(tabTableSpace), table);
    pcDefinition->setTabVisible(pcDefinition->indexOf(tabText), !table);
    pcDefinition->setTabVisible(pcDefinition->indexOf(tabExplanPlan), !table);
    pcDefinition->setTabVisible(pcDefinition->indexOf(tabGrant), true);
    // The tab the user had open is kept as long as it is visible. Only otherwise does the first
    // tab that suits the object type come to the front.
    QWidget* current = pcDefinition->currentWidget();
    if (!current || !pcDefinition->isTabVisible(pcDefinition->indexOf(current)))
        pcDefinition->setCurrentWidget(table ? tabPropertie : tabText);
}

// Shows the shared ColumnDefList as it stands, so the caller must have read this object's columns
// just before; another table's read in between would show the wrong columns.
void TTableDefinitionPage::FillColumns()
{
    fillColumnList(lvTableDef, ColumnDefList, ColumnLayout::Definition);
}

// Fills the tabs from the database, but not the column list. Each part has its own guardedDef, so
// a failure in one, such as the storage, is reported and the others are still loaded. It can be
// called repeatedly and replaces the earlier contents.
void TTableDefinitionPage::LoadDefinition()
{
    TWaitCursor wait;
    if (FObjectType == 0) {
        guardedDef([this] {
            if (!GetTableConstraints(FOwnerName, FObjectName)) return false;
            // A copy, because ConstraintList is shared and the readers called next may fill it
            // anew. The index list is copied below for the same reason.
            const QList<TTableConstraintInfo> constraints = ConstraintList;
            GetTableIndexes(FOwnerName, FObjectName);
            const QList<TIndexInfo> indexes = TableIndexList;
            if (!GetTableTriggers(FOwnerName, FObjectName, FTriggers)) return false;
            // The tree is cleared only after the constraints, indexes and triggers have been read.
            // If reading the constraints or triggers fails, the former rows stay in place.
            TNodesIF* nodes = tlPropertie->Items();
            nodes->BeginUpdate();
            nodes->Clear();
            // The group captions are more than display text: NodeKind compares them to tell
            // indexes and triggers from constraints. A caption changed here but not there would
            // make its children count as constraints.
            TTreeNode* group = nodes->Add(nullptr, QStringLiteral("制約"));
            group->ImageIndex = group->SelectedIndex = FolderImage;
            // The constraint texts come from ConstraintList: it holds this table's constraints again.
            ConstraintList = constraints;
            for (const TTableConstraintInfo& c : firstConstraintRecords(constraints)) {
                TTreeNode* node = nodes->AddChild(group, c.ConstraintName);
                // The image is used again later: pmDeleteObject1Click hands it to DropConstraint,
                // so it has to follow the constraint type.
                node->ImageIndex = node->SelectedIndex = constraintImage(c.ConstraintType);
                node->SubItems().Assign(
                    QStringList{constraintTypeText(c.ConstraintType), constraintContent(c), c.Status});
            }
            group = nodes->Add(nullptr, QStringLiteral("インデックス"));
            group->ImageIndex = group->SelectedIndex = FolderImage;
            for (const TIndexInfo& i : indexes) {
                TTreeNode* node = nodes->AddChild(group, i.IndexName);
                node->ImageIndex = node->SelectedIndex = 1;
                QString type =
                    i.Uniqueness == 1 ? QStringLiteral("UNIQUE INDEX") : QStringLiteral("NONUNIQUE INDEX");
                // This label replaces the uniqueness: a unique index on an expression appears as
                // FUNCTION INDEX, not as UNIQUE INDEX.
                if (IsFunctionBasedIndex(FOwnerName, i.IndexName)) type = QStringLiteral("FUNCTION INDEX");
                // The sub-items follow the tree's sections after the name: type, content, state.
                // Only the status VALID counts as enabled.
                node->SubItems().Assign(QStringList{type, GetIndexColumnList(FOwnerName, i.IndexName),
                                                    i.Status == QLatin1String("VALID")
                                                        ? QStringLiteral("ENABLED")
                                                        : QStringLiteral("DISABLED:")});
            }
            group = nodes->Add(nullptr, QStringLiteral("トリガー"));
            group->ImageIndex = group->SelectedIndex = FolderImage;
            for (const TTriggerDefInfo& t : FTriggers) {
                TTreeNode* node = nodes->AddChild(group, t.TriggerName);
                node->ImageIndex = node->SelectedIndex = 12;
                node->SubItems().Assign(QStringList{t.TriggerType, t.TriggeringEvent, t.Status});
            }
            nodes->EndUpdate();
            // Expanded once the view knows the new nodes.
            for (int i = 0; i < nodes->RootCount(); ++i)
                nodes->Root(i)->Expand(true);
            // Puts the first row back at the top of the view after the rebuild and the expanding.
            tlPropertie->setTopItem(nodes->GetFirstNode());
            return true;
        });
        // The storage is read in a step of its own, so the property tree built above remains when
        // this fails, and the storage is still tried when the tree could not be built.
        guardedDef([this] {
            if (!GetTableStorage(FOwnerName, FObjectName)) return false;
            Storage->fill(TableStorage, TableHasNoTablespace());
            return true;
        });
    } else if (FObjectType == 2) {
        guardedDef([this] {
            QStringList lines;
            GetViewText(FOwnerName, FObjectName, lines);
            // The result is judged by the lines: with none, the editor and the plan keep what they
            // had, and no plan is requested for an empty statement.
            if (lines.isEmpty()) return false;
            // The editor is read-only for the user; the lock is lifted just for replacing the text
            // and set again at once.
            SQLText->setReadOnly(false);
            SQLText->setText(lines.join(QLatin1Char('\n')));
            SQLText->setReadOnly(true);
            // The plan is made from the same lines the editor shows. Its rows stay in
            // FExplainRows, from where SaveExplan2Click writes them to a file.
            if (frmMain) frmMain->ShowExplainPlan(lines, FExplainRows, tlExplan);
            return true;
        });
    }
    // Comes after the branches because grants are loaded for every object type.
    guardedDef([this] { return LoadGrants(); });
}

// Has no guard of its own, so a database exception reaches the caller; the callers here wrap it in
// guardedDef. When the read returns false, the list keeps its former rows.
bool TTableDefinitionPage::LoadGrants()
{
    if (!GetObjectGrants(FOwnerName, FObjectName)) return false;
    fillGrantList(lvGrant, ObjectGrantList);
    return true;
}

// Null when nothing is selected and also for a group row, which has no parent. The commands that
// act on a constraint, index or trigger rely on this to leave the groups alone.
TTreeNode* TTableDefinitionPage::selectedChild() const
{
    TTreeNode* node = tlPropertie->Selected();
    return node && node->Parent() ? node : nullptr;
}

// Decides by the caption of the parent row: 1 for an index, 12 for a trigger, 21 for anything
// else. A group row or a null node gives 21 as well, so callers have to rule those out first,
// through selectedChild or the folder image.
int TTableDefinitionPage::NodeKind(const TTreeNode* node)
{
    const QString parent = node && node->Parent() ? node->Parent()->Text() : QString();
    if (parent == QStringLiteral("インデックス")) return 1;
    if (parent == QStringLiteral("トリガー")) return 12;
    return 21;
}

// Starts with the row-specific entries hidden and shows those that fit. A group row offers new and
// copy; an index adds edit and delete; a constraint or trigger adds enabling and disabling too.
void TTableDefinitionPage::PropertiePopupPopup()
{
    TTreeNode* node = tlPropertie->Selected();
    if (!node) return;
    for (QAction* a : {pmEditObject1, pmDeleteObject1, pmEnable1, pmDisable1, pmCopy1})
        a->setVisible(false);
    pmNewObject1->setVisible(true);
    pmEnableSeparator->setVisible(true);
    if (node->ImageIndex != FolderImage) {
        pmEditObject1->setVisible(true);
        pmDeleteObject1->setVisible(true);
        if (NodeKind(node) != 1) {
            const QString what = NodeKind(node) == 12 ? QStringLiteral("トリガー") : QStringLiteral("制約");
            // The first placeholder takes the kind, the second the state: for a constraint the two
            // captions become "制約を使用可にする" and "制約を使用不可にする".
            pmEnable1->setText(QStringLiteral("%1を使用%2にする").arg(what, QStringLiteral("可")));
            pmDisable1->setText(QStringLiteral("%1を使用%2にする").arg(what, QStringLiteral("不可")));
            pmEnable1->setVisible(true);
            pmDisable1->setVisible(true);
        }
    }
    pmCopy1->setVisible(true);
    // Has to come last, since it overrides what was shown above: a read-only logon is left with
    // the copy entry alone.
    if (ReadOnlyLogon)
        for (QAction* a :
             {pmNewObject1, pmEditObject1, pmDeleteObject1, pmEnableSeparator, pmEnable1, pmDisable1})
            a->setVisible(false);
}

// Asks, drops the selected constraint, index or trigger, reports success and reloads. Kind, name
// and image are copied from the node first, because LoadDefinition clears the tree and the node
// must not be used after that.
void TTableDefinitionPage::pmDeleteObject1Click()
{
    TTreeNode* node = selectedChild();
    if (!node) return;
    const int kind = NodeKind(node);
    const QString caption = kindCaption(kind);
    const QString name = node->Text();
    const int image = node->ImageIndex;
    // The second button, No, is the default, so pressing Enter by reflex deletes nothing.
    if (messageBox(QStringLiteral("%1 ( %2 ) を削除しますか？").arg(caption, name), QStringLiteral("確認"),
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, this) != IDYES)
        return;
    const bool dropped = guardedDef([&] {
        QString verb;
        if (kind == 1) return DropObject(1, FOwnerName, name, false, false, false, verb);
        if (kind == 12) return DropObject(12, FOwnerName, name, false, false, false, verb);
        // A constraint is dropped by way of its table, hence the extra table name. The node's
        // image tells DropConstraint which type of constraint it is.
        return DropConstraint(image, FOwnerName, name, true, FObjectName);
    });
    // Shown only after a successful drop; an exception has already been reported by guardedDef.
    // The reload below follows in either case, so the tree shows what the database now holds.
    if (dropped) ShowMsg(QStringLiteral("%1 ( %2 ) を削除しました。").arg(caption, name), 0);
    LoadDefinition();
}

// Tag 1 means ENABLE, any other value DISABLE. The new state is not written into the row: the
// reload at the end reads it from the database, also after a failed change.
void TTableDefinitionPage::pmEnableClick(int tag)
{
    TTreeNode* node = selectedChild();
    if (!node) return;
    const QString word = tag == 1 ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE");
    const int kind = NodeKind(node);
    const QString name = node->Text();
    if (kind == 1) {
        if (frmMain) frmMain->ShowNotAvailableMessage();
    } else if (kind == 12) {
        guardedDef([&] { return AlterTriggerState(FOwnerName, name, word); });
    } else {
        // A constraint is altered through its table, so the table name goes along; a trigger is
        // altered under its own name.
        guardedDef([&] { return AlterConstraintState(FOwnerName, FObjectName, name, word); });
    }
    LoadDefinition();
}

// Only the grants are read again, and only when revokeSelectedGrants returns true; the other tabs
// do not depend on them.
void TTableDefinitionPage::Revoke1Click()
{
    if (!revokeSelectedGrants(this, lvGrant, 0, FOwnerName, FObjectName)) return;
    guardedDef([this] { return LoadGrants(); });
}

// A plan row that names no object, or no selected row, should offer only saving, so opening and
// properties are hidden unless planNodeHasObject finds an object.
void TTableDefinitionPage::ExplanPlanPopupPopup()
{
    const bool object = planNodeHasObject(tlExplan->Selected());
    Open2->setVisible(object);
    Property2->setVisible(object);
}

void TTableDefinitionPage::SaveExplan2Click()
{
    // LoadDefinition joined the view's lines with line feeds, so splitting at the same character
    // gives them back for the file.
    savePlanFile(this, FLastPlanFile, SQLText->text().split(QLatin1Char('\n')), FExplainRows);
}

// --- the window's two faces -----------------------------------------------------------------

void TfrmTableView::ShowView()
{
    ResetStatus();
    // The tag of btnView holds the current face: 2 is the definition, any other value the data.
    // Callers set it before calling, and this method brings the pages, check marks and button into
    // line with it.
    if (btnView->property("tag").toInt() == 2) {
        tabDefInfo->SetPageVisibility();
        // The definition is read at the first switch, which spares the database calls for a window
        // used only for its data. Later switches show the loaded contents again.
        if (!FDefinitionLoaded) {
            LoadDefinition();
            FDefinitionLoaded = true;
        }
        pmData->setChecked(false);
        pmPropertie->setChecked(true);
        // Tooltip and text name the face a click leads to, not the one on display.
        btnView->setToolTip(QStringLiteral("データシートビュー"));
        btnView->setText(QStringLiteral("データ"));
        pcView->setCurrentWidget(tabDefInfo);
    } else {
        pmData->setChecked(true);
        pmPropertie->setChecked(false);
        btnView->setToolTip(QStringLiteral("定義情報ビュー"));
        btnView->setText(QStringLiteral("定義"));
        pcView->setCurrentWidget(tabData);
    }
}

// Fills the column list, which the page does not load itself, and then has the page load its tabs.
// The page's load stands outside the guard because it brings its own, and it runs even if the
// columns could not be read.
void TfrmTableView::LoadDefinition()
{
    // The column list shows the columns read when the window opened.
    guardedDef([this] {
        if (!GetTableDefinition(FOwnerName, FObjectName)) return false;
        // Copied before the next reader runs, so that the list shown is this table's whatever
        // happens to the shared one.
        const QList<TTableDefInfo> columns = ColumnDefList;
        GetTableConstraints(FOwnerName, FObjectName);
        fillColumnList(tabDefInfo->lvTableDef, columns, ColumnLayout::Definition);
        return true;
    });
    tabDefInfo->LoadDefinition();
}

// Builds the stack, the definition page and the menu of the view button. btnView, the owner, the
// name and the object type must be set before this call. Both faces must be in pcView before
// ShowView runs, because setCurrentWidget accepts only widgets the stack contains.
void TfrmTableView::buildDefinitionFace(QWidget* body)
{
    pcView = new QStackedWidget(body);
    pcView->setObjectName(QStringLiteral("pcView"));
    tabDefInfo = new TTableDefinitionPage(pcView, FOwnerName, FObjectName, FObjectType);
    auto* menu = new QMenu(btnView);
    menu->setObjectName(QStringLiteral("ViewPopup"));
    pmData = menu->addAction(QStringLiteral("データシート ビュー(&S)"));
    pmData->setObjectName(QStringLiteral("pmData"));
    pmPropertie = menu->addAction(QStringLiteral("定義情報 ビュー(&D)"));
    pmPropertie->setObjectName(QStringLiteral("pmPropertie"));
    for (QAction* a : {pmData, pmPropertie})
        a->setCheckable(true);
    pmData->setChecked(true);
    btnView->setMenu(menu);
    btnView->setPopupMode(QToolButton::MenuButtonPopup);
    // Starts on the data face, in step with the check mark set on pmData.
    btnView->setProperty("tag", 1);
    connect(btnView, &QToolButton::clicked, this, [this] {
        // Each click flips the face: 1 becomes 2, and 2 becomes 1 again.
        btnView->setProperty("tag", btnView->property("tag").toInt() == 2 ? 1 : 2);
        ShowView();
        UpdateToolButtons();
    });
    // Choosing a checkable entry flips its check mark, so picking the face already shown would
    // clear it. ShowView sets both marks anew from the tag and so undoes that.
    connect(pmData, &QAction::triggered, this, [this] {
        btnView->setProperty("tag", 1);
        ShowView();
    });
    connect(pmPropertie, &QAction::triggered, this, [this] {
        btnView->setProperty("tag", 2);
        ShowView();
    });
    // Brings the check marks into line with the tag before the menu appears. The tag itself is
    // unchanged, so the same face stays on display.
    connect(menu, &QMenu::aboutToShow, this, [this] { ShowView(); });
}

// Opens the property dialog for a table or a view; for other object types, or without a main
// window, the click has no effect.
void TfrmTableView::btnPropertieClick()
{
    if (!frmMain) return;
    if (FObjectType == 0)
        frmMain->ShowTableProperties(FOwnerName, FObjectName);
    else if (FObjectType == 2)
        frmMain->ShowViewProperties(FOwnerName, FObjectName);
}

// The grants are read again however the dialog ended, since its result is not looked at. The list
// is refreshed even while the data face is showing.
void TfrmTableView::btnGrantClick()
{
    runNamedDialog(QStringLiteral("TfrmGrantObject"), this, FOwnerName, FObjectName, 0);
    guardedDef([this] { return tabDefInfo->LoadGrants(); });
}
