// The object browser's menus and their wiring: the tree and list pop-ups with their
// visibility rules, the filter combo and its history, renaming by F2, and dropping
// tables from the list onto a schema of the tree.
#include "browser/BrowserCommands.h"
#include "browser/ObjectList.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/ObjectActions.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsHistory.h"
#include "core/SettingsValues.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "shell/HelpBinding.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace zelvar::browser;
using zelvar::shell::bindCommandTargets;

namespace {

QAction* namedAction(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

QMenu* namedSubMenu(QMenu* menu, const QString& name, const QString& caption)
{
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name + QStringLiteral("Menu"));
    sub->menuAction()->setObjectName(name);
    return sub;
}

bool isSchemaImage(int image)
{
    return image == 34 || image == 35;
}

// A name in double quotes as typed, inner quotes doubled.
QString quotedName(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QAction* TfrmObjectList::ListAction(const QString& Name) const
{
    return ListViewPopup ? ListViewPopup->findChild<QAction*>(Name) : nullptr;
}

QAction* TfrmObjectList::TreeAction(const QString& Name) const
{
    return TreePopup ? TreePopup->findChild<QAction*>(Name) : nullptr;
}

void TfrmObjectList::buildCommandMenus()
{
    // The filter kinds.
    FilterPopup = new QMenu(this);
    FilterPopup->setObjectName(QStringLiteral("FilterPopup"));
    QAction* prefix =
        namedAction(FilterPopup, QStringLiteral("FilterPrefix1"), QStringLiteral("前方一致で検索"));
    QAction* part = namedAction(FilterPopup, QStringLiteral("FilterPart1"), QStringLiteral("部分一致で検索"));
    prefix->setCheckable(true);
    part->setCheckable(true);
    connect(FilterPopup, &QMenu::aboutToShow, this, [prefix, part] {
        prefix->setChecked(OptFilterType1 != 2);
        part->setChecked(OptFilterType1 == 2);
    });
    connect(prefix, &QAction::triggered, this, [this] { SetFilterType(1); });
    connect(part, &QAction::triggered, this, [this] { SetFilterType(2); });
    btnObjectFilter->setMenu(FilterPopup);
    btnObjectFilter->setPopupMode(QToolButton::MenuButtonPopup);
    SetFilterType(OptFilterType1 == 2 ? 2 : 1);
    cmbObjectFilter->setInsertPolicy(QComboBox::NoInsert);
    cmbObjectFilter->installEventFilter(this);
    if (cmbObjectFilter->lineEdit()) cmbObjectFilter->lineEdit()->installEventFilter(this);
    connect(cmbObjectFilter, &QComboBox::editTextChanged, this,
            [this](const QString& text) { btnClear->setEnabled(!text.isEmpty()); });
    connect(cmbObjectFilter, qOverload<int>(&QComboBox::activated), this,
            &TfrmObjectList::cmbObjectFilterSelect);
    btnClear->setEnabled(false);

    // The tree pop-up: the node's items after the fixed ones.
    const auto tree = [this](const QString& name, const QString& caption, const QString& windowClass,
                             void (TfrmMain::*command)()) {
        QAction* a = namedAction(TreePopup, name, caption);
        if (!windowClass.isEmpty()) bindCommandTargets(a, {windowClass});
        connect(a, &QAction::triggered, this, [command] {
            if (frmMain) (frmMain->*command)();
        });
        return a;
    };
    TreePopup->addSeparator();
    QAction* treeNew = namedAction(TreePopup, treeItem::NewObject, newObjectCaption(-1));
    connect(treeNew, &QAction::triggered, this, &TfrmObjectList::NewObjectClick);
    TreePopup->addSeparator();
    tree(treeItem::SQLEditor, QStringLiteral("SQLエディタ(&E)..."), QStringLiteral("TfrmSQLEditor"),
         &TfrmMain::SQLEditorProcExecute);
    tree(treeItem::ScriptRunner, QStringLiteral("スクリプトの実行(&R)..."), QStringLiteral("TfrmScriptExc"),
         &TfrmMain::ScriptExcProcExecute);
    tree(treeItem::ColumnFind, QStringLiteral("カラム検索(&F)..."), QStringLiteral("TfrmColumnFind"),
         &TfrmMain::ColumnFindProcExecute);
    tree(treeItem::ObjectSearch, QStringLiteral("オブジェクト検索(&O)..."),
         QStringLiteral("TfrmObjectSearch"), &TfrmMain::ObjectSearchProcExecute);
    tree(treeItem::Grep, QStringLiteral("Grep(&G)..."), QStringLiteral("TfrmGrep"),
         &TfrmMain::GrepProcExecute);
    tree(treeItem::SQLReference, QStringLiteral("SQL リファレンス(&Q)..."), QStringLiteral("TfrmReference"),
         &TfrmMain::SQLReferenceProcExecute);
    tree(treeItem::ObjectWatch, QStringLiteral("オブジェクトの分析・監視(&A)..."),
         QStringLiteral("TfrmObjectWatch"), &TfrmMain::AnalyzeProcExecute);
    tree(treeItem::Extents, QStringLiteral("エクステントの表示(&X)..."), QStringLiteral("TfrmExtentsView"),
         &TfrmMain::ExtentsViewProcExecute);
    tree(treeItem::Recyclebin, QStringLiteral("ごみ箱(&B)..."), QStringLiteral("TfrmRecyclebin"),
         &TfrmMain::RecyclebinProcExecute);
    TreePopup->addSeparator();
    tree(treeItem::DatabaseInfo, QStringLiteral("データベース情報(&D)..."),
         QStringLiteral("TfrmDatabaseInfo"), &TfrmMain::DatabaseInfoProcExecute);
    tree(treeItem::NlsPara, QStringLiteral("NLS パラメータ(&N)..."), QStringLiteral("TfrmNlsPara"),
         &TfrmMain::NlsParaProcExecute);
    tree(treeItem::UserInfo, QStringLiteral("セキュリティ管理(&U)..."), QStringLiteral("TfrmUserInfo"),
         &TfrmMain::UserInfoProcExecute);
    tree(treeItem::TabSpaceInfo, QStringLiteral("表領域管理(&T)..."), QStringLiteral("TfrmTabSpaceInfo"),
         &TfrmMain::TabSpaceInfoProcExecute);
    tree(treeItem::SessionInfo, QStringLiteral("セッション管理(&S)..."), QStringLiteral("TfrmSessionInfo"),
         &TfrmMain::SessionInfoProcExecute);
    TreePopup->addSeparator();
    QAction* treeRefresh =
        namedAction(TreePopup, QStringLiteral("TreeRefresh1"), QStringLiteral("最新の情報に更新(&F)"));
    connect(treeRefresh, &QAction::triggered, this, [this] {
        DBTree->setFocus();
        btnRefreshClick();
    });
    QAction* treeHelp = namedAction(TreePopup, QStringLiteral("TreeHelp1"), QStringLiteral("ヘルプ(&H)"));
    connect(treeHelp, &QAction::triggered, this, [this] { zelvar::shell::showHelpContext(this, 36); });
    connect(TreePopup, &QMenu::aboutToShow, this, &TfrmObjectList::TreePopupPopup);

    // The list pop-up.
    ListViewPopup = new QMenu(this);
    ListViewPopup->setObjectName(QStringLiteral("ListViewPopup"));
    QMenu* m = ListViewPopup;
    auto item = [this](QMenu* menu, const QString& name, const QString& caption, auto slot,
                       const QStringList& classes = {}, bool bind = false) {
        QAction* a = namedAction(menu, name, caption);
        if (bind || !classes.isEmpty()) bindCommandTargets(a, classes);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    using namespace listItem;
    item(m, NewObject, newObjectCaption(-1), [this] { NewObjectClick(); });
    item(m, CopyObject, QStringLiteral("類似作成(&R)..."), [this] { CopyObjectClick(); });
    item(m, Edit, QStringLiteral("編集(&E)..."), [this] { EditObjectClick(); });
    item(m, Delete, QStringLiteral("削除(&D)..."), [this] { DeleteObjectClick(); },
         {QStringLiteral("TfrmDropObjectDlg")});
    m->addSeparator();
    OpenPopup = namedSubMenu(m, OpenData, QStringLiteral("データを開く"));
    bindCommandTargets(OpenPopup->menuAction(), {QStringLiteral("TfrmTableView")});
    item(OpenPopup, OpenAllRows, QStringLiteral("すべての行を返す(&A)"), [this] { OpenSelectedData(true); },
         {QStringLiteral("TfrmTableView")});
    item(OpenPopup, OpenFirstRows, QStringLiteral("先頭を返す(&T)"), [this] { OpenSelectedData(false); },
         {QStringLiteral("TfrmTableView")});
    QAction* separator = m->addSeparator();
    separator->setObjectName(TableCopySeparator);
    item(m, TableCopy, QStringLiteral("テーブルコピー(&C)..."), [this] { TableCopyClick(); });
    item(m, RowCount, QStringLiteral("行数を表示(&W)"), [this] { RowCountClick(); });
    QMenu* task = namedSubMenu(m, Task, QStringLiteral("タスク"));
    item(task, Analyze, QStringLiteral("統計情報の収集(&A)..."), [this] { AnalyzeClick(); },
         {QStringLiteral("TfrmSetAnalyze")});
    item(task, listItem::DeleteStatistics, QStringLiteral("統計情報の削除(&D)"),
         [this] { DeleteStatisticsClick(); });
    item(task, Rebuild, QStringLiteral("インデックスの再構築(&B)"), [this] { RebuildIndexClick(); });
    QMenu* monitoring = namedSubMenu(task, Monitoring, QStringLiteral("インデックスの監視"));
    item(monitoring, QStringLiteral("MonitoringStart1"), QStringLiteral("開始する(&S)"),
         [this] { IndexMonitoringClick(1); });
    item(monitoring, QStringLiteral("MonitoringEnd1"), QStringLiteral("終了する(&E)"),
         [this] { IndexMonitoringClick(2); });
    item(task, Truncate, QStringLiteral("全レコードの削除(&K)"), [this] { TruncateClick(); });
    item(task, ChangeTablespace, QStringLiteral("表領域の変更(&T)..."), [this] { ChangeTablespaceClick(); },
         {QStringLiteral("TfrmChgTabspace")});
    item(task, HighWaterMark, QStringLiteral("ハイウォータ・マークの表示(&U)..."),
         [this] { HighWaterMarkClick(); }, {QStringLiteral("TfrmUnusedSpace")});
    item(task, Fragmentation, QStringLiteral("断片化状況の表示(&N)..."), [this] { FragmentationClick(); },
         {QStringLiteral("TfrmFragment")});
    item(m, EnableTrigger, QStringLiteral("トリガーを使用可にする"), [this] { TriggerStateClick(true); });
    item(m, DisableTrigger, QStringLiteral("トリガーを使用不可にする"), [this] { TriggerStateClick(false); });
    item(m, EnableConstraint, QStringLiteral("制約を使用可にする"), [this] { ConstraintStateClick(true); });
    item(m, DisableConstraint, QStringLiteral("制約を使用不可にする"),
         [this] { ConstraintStateClick(false); });
    m->addSeparator();
    item(m, Grant, QStringLiteral("オブジェクト権限の付与(&G)..."), [this] { GrantObjectClick(); },
         {QStringLiteral("TfrmGrantObject")});
    item(m, CreateSynonym, QStringLiteral("シノニムの作成(&S)..."), [this] { CreateSynonymClick(); },
         {QStringLiteral("TfrmCreateSynonym")});
    item(m, Compile, QStringLiteral("再コンパイル(&C)"), [this] { CompileClick(); });
    QMenu* script = namedSubMenu(m, Script, QStringLiteral("スクリプトの出力"));
    item(script, ScriptShow, QStringLiteral("表示(&D)..."), [this] { ScriptShowClick(); },
         {QStringLiteral("TfrmScript")});
    item(script, QStringLiteral("ScriptClipboard1"), QStringLiteral("クリップボードに出力(&C)"),
         [this] { ScriptOutputClick(0); });
    item(script, QStringLiteral("ScriptPrint1"), QStringLiteral("印刷(&P)"),
         [this] { ScriptOutputClick(1); });
    item(script, QStringLiteral("ScriptFile1"), QStringLiteral("ファイルに出力(&F)..."),
         [this] { ScriptOutputClick(2); }, {QStringLiteral("TfrmScriptOutput")});
    item(m, DataOutput, QStringLiteral("データの出力(&P)..."), [this] { DataOutputClick(); },
         {QStringLiteral("TfrmExportData")});
    item(m, Loader, QStringLiteral("SQLローダ(&L)..."), [this] { SQLLoaderClick(); },
         {QStringLiteral("TfrmSQLLoader")});
    item(m, TableSpec, QStringLiteral("テーブル仕様書の出力(&X)..."), [this] { TableDefOutputClick(); },
         {QStringLiteral("TfrmDefOutput")});
    item(m, SQLGeneration, QStringLiteral("SQLの生成..."), [this] { SQLGenerationClick(); },
         {QStringLiteral("TfrmSQLGeneration")});
    item(m, ColumnList, QStringLiteral("カラム・リストの表示(&F)..."), [this] { ColumnListClick(); },
         {QStringLiteral("TfrmColumnList")});
    item(m, Comments, QStringLiteral("コメント編集(&J)..."), [this] { CommentsEditorClick(); },
         {QStringLiteral("TfrmCommentsEditor")});
    m->addSeparator();
    item(m, CopyNames, QStringLiteral("オブジェクト名のコピー"), [this] { CopyNamesClick(); });
    item(m, CopyList, QStringLiteral("リストのコピー"), [this] { CopyListClick(); });
    item(m, CopyComments, QStringLiteral("コメントのコピー"), [this] { CopyCommentsClick(); });
    item(m, Bookmark, QStringLiteral("ブックマークに追加(&B)"), [this] { AddBookmarkClick(); });
    item(m, SelectAll, QStringLiteral("すべてを選択"), [this] { SelectAllClick(); });
    m->addSeparator();
    item(
        m, Properties, QStringLiteral("プロパティ(&R)"), [this] { PropertiesClick(); },
        zelvar::shell::propertyDialogClasses());
    QAction* listHelp = namedAction(m, QStringLiteral("ListHelp1"), QStringLiteral("ヘルプ(&H)"));
    connect(listHelp, &QAction::triggered, this, [this] { zelvar::shell::showHelpContext(this, 38); });
    for (const QString& name : listPopupItems())
        if (QAction* a = ListAction(name)) a->setVisible(false);
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{lvReport, lvIcons}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            ListViewPopupPopup();
            ListViewPopup->popup(view->viewport()->mapToGlobal(pos));
        });
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { OpenSelectedObjectsClick(); });
    }
    // Tables dragged from the list are copied onto a schema of the tree.
    DBTree->setAcceptDrops(true);
    DBTree->viewport()->setAcceptDrops(true);
    DBTree->viewport()->installEventFilter(this);
}

// --- The tree pop-up -----------------------------------------------------------------------------

void TfrmObjectList::TreePopupPopup()
{
    TreePopupState s;
    s.dba = IsDbaUser;
    s.readOnly = ReadOnlyLogon;
    if (QTreeWidgetItem* node = DBTree->currentItem()) {
        const int image = node->data(0, Qt::UserRole).toInt();
        const bool typeNode = node->data(0, Qt::UserRole + 2).isValid();
        s.dictionaryNode = isDictionaryNode(node);
        if (!node->parent())
            s.node = TreePopupState::Root;
        else if (!typeNode && image == 30)
            s.node = TreePopupState::Connection;
        else if (!typeNode && isSchemaImage(image))
            s.node = TreePopupState::Schema;
        else
            s.node = TreePopupState::Other;
        s.adminNode = !typeNode && (image == 31 || image == 32 || image == 33);
    }
    const QSet<QString> visible = visibleTreePopupItems(s);
    for (const QString& name : treePopupItems())
        if (QAction* a = TreeAction(name)) a->setVisible(visible.contains(name));
    if (QAction* a = TreeAction(treeItem::NewObject)) a->setText(newObjectCaption(SelectedNodeTypeCode()));
}

// --- The list pop-up -----------------------------------------------------------------------------

void TfrmObjectList::setCommandContext()
{
    const QList<int> selected = SelectedItems();
    if (selected.isEmpty() || FNodeTypeCode == -1) return;
    const int row = selected.first();
    FItemType = FModel->imageOf(row);
    FListOwner = Item(row).Fields[1];
    FListName = Item(row).Fields[0];
}

void TfrmObjectList::ListViewPopupPopup()
{
    ListPopupState s;
    QTreeWidgetItem* node = DBTree->currentItem();
    s.nodeSelected = node != nullptr;
    s.dictionaryNode = isDictionaryNode(node);
    FNodeTypeCode = SelectedNodeTypeCode();
    s.nodeTypeCode = FNodeTypeCode;
    s.listKind = FListKind;
    s.itemCount = ItemCount();
    const QList<int> selected = SelectedItems();
    s.selectedCount = static_cast<int>(selected.size());
    s.itemType = selected.isEmpty() ? -1 : FModel->imageOf(selected.first());
    s.dba = IsDbaUser;
    s.readOnly = ReadOnlyLogon;
    s.showBookmark = OptShowBookmark;
    setCommandContext();
    const QSet<QString> visible = visibleListPopupItems(s);
    for (const QString& name : listPopupItems())
        if (QAction* a = ListAction(name)) a->setVisible(visible.contains(name));
    if (QAction* a = ListAction(listItem::NewObject)) a->setText(newObjectCaption(FNodeTypeCode));
    UpdateToolButtons();
}

// --- The filter ----------------------------------------------------------------------------------

void TfrmObjectList::SetFilterType(int Type)
{
    OptFilterType1 = Type == 2 ? 2 : 1;
    const QString caption =
        OptFilterType1 == 2 ? QStringLiteral("部分一致で検索") : QStringLiteral("前方一致で検索");
    btnObjectFilter->setToolTip(caption);
    btnObjectFilter->setProperty("Tag", OptFilterType1);
    // The mode shows in the button's picture too: prefix or part match.
    btnObjectFilter->setIcon(btnObjectFilter->style()->standardIcon(
        OptFilterType1 == 2 ? QStyle::SP_FileDialogContentsView : QStyle::SP_ArrowDown));
}

void TfrmObjectList::btnObjectFilterClick()
{
    ReloadList(false);
    const QString text = cmbObjectFilter->currentText();
    if (text.isEmpty()) return;
    const QString upper = pushFilterHistory(FilterHistory, text);
    const QSignalBlocker block(cmbObjectFilter);
    cmbObjectFilter->clear();
    cmbObjectFilter->addItems(FilterHistory);
    cmbObjectFilter->setCurrentIndex(-1);
    cmbObjectFilter->setEditText(upper);
}

void TfrmObjectList::cmbObjectFilterSelect(int index)
{
    if (index < 0 || index >= cmbObjectFilter->count()) return;
    if (cmbObjectFilter->itemText(index) != zelvar::core::FilterClearItem) return;
    // "(Clear)": the stored history goes at once.
    try {
        zelvar::core::writeConfigIni([](TCustomIniFile& ini) {
            const QString section = QStringLiteral("FilterItems");
            const int count = ini.ReadInteger(section, QStringLiteral("Count"), 0);
            ini.DeleteKey(section, QStringLiteral("Count"));
            for (int i = 0; i <= count; ++i)
                ini.DeleteKey(section, QStringLiteral("Item%1").arg(i));
        });
    } catch (const std::exception& e) {
        ShowMsg(QString::fromLocal8Bit(e.what()), 1);
    }
    FilterHistory = QStringList{zelvar::core::FilterClearItem};
    const QSignalBlocker block(cmbObjectFilter);
    cmbObjectFilter->clear();
    cmbObjectFilter->addItems(FilterHistory);
    cmbObjectFilter->setCurrentIndex(-1);
    cmbObjectFilter->setEditText(QString());
    btnClear->setEnabled(false);
}

void TfrmObjectList::btnClearClick()
{
    if (cmbObjectFilter->currentText().isEmpty()) return;
    cmbObjectFilter->setEditText(QString());
    btnClear->setEnabled(false);
    btnObjectFilterClick();
}

// Keys of the filter combo, renaming and the list's command keys, and drops onto the tree.
bool TfrmObjectList::filterEvent(QObject* watched, QEvent* event)
{
    if (watched == DBTree->viewport()) return dropEvent(event);
    const bool combo = watched == cmbObjectFilter || watched == cmbObjectFilter->lineEdit();
    if (event->type() != QEvent::KeyPress) {
        if (event->type() == QEvent::KeyRelease && (watched == lvReport || watched == lvIcons) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
            StartRename();
            return true;
        }
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (combo) {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (cmbObjectFilter->currentText() == zelvar::core::FilterClearItem) return false;
        btnObjectFilterClick();
        if (cmbObjectFilter->lineEdit()) cmbObjectFilter->lineEdit()->selectAll();
        return true;
    }
    if (watched != lvReport && watched != lvIcons) return false;
    const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        OpenSelectedObjectsClick();
        return true;
    }
    if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        if (zelvar::shell::commandTargetsAvailable(btnDelete) && zelvar::shell::commandRule(btnDelete))
            DeleteObjectClick();
        return true;
    }
    if (mods == Qt::ControlModifier) {
        switch (key->key()) {
        case Qt::Key_A:
            SelectAllClick();
            return true;
        case Qt::Key_C:
            CopyNamesClick();
            return true;
        case Qt::Key_L:
            CopyListClick();
            return true;
        default:
            break;
        }
    }
    return false;
}

// --- Renaming ------------------------------------------------------------------------------------

void TfrmObjectList::StartRename()
{
    const QList<int> selected = SelectedItems();
    if (selected.size() != 1 || ReadOnlyLogon) return;
    const int row = selected.first();
    const int type = FModel->imageOf(row);
    FItemType = type;
    const bool renamable = type == otTable || type == otIndex || type == otView || type == otSequence ||
                           (type == otSynonym && Item(row).Fields[1] != QLatin1String("PUBLIC"));
    if (!renamable) return;
    // The caption is edited in a line over the item; the records keep the old name until
    // the list is read again.
    auto* view = static_cast<QAbstractItemView*>(lvObject->currentWidget());
    const QModelIndex index = FModel->index(row, 0);
    const QRect rect = view->visualRect(index);
    auto* editor = new QLineEdit(view->viewport());
    editor->setObjectName(QStringLiteral("RenameEditor"));
    editor->setText(Item(row).Fields[0]);
    editor->setGeometry(rect.adjusted(20, 0, 0, 0));
    editor->selectAll();
    editor->show();
    editor->setFocus();
    const QString oldName = Item(row).Fields[0];
    auto finish = [this, editor, row, oldName](bool commit) {
        if (!editor->isVisible()) return;
        const QString name = editor->text().trimmed();
        editor->hide();
        editor->deleteLater();
        if (commit && !name.isEmpty() && name != oldName && row < ItemCount() &&
            Item(row).Fields[0] == oldName)
            RenameItem(row, name);
    };
    connect(editor, &QLineEdit::editingFinished, this, [finish] { finish(true); });
}

bool TfrmObjectList::RenameItem(int Index, const QString& NewName)
{
    if (Index < 0 || Index >= ItemCount()) return false;
    const TSchemaObject& rec = Item(Index);
    const int type = FModel->imageOf(Index);
    const QString owner = rec.Fields[1];
    const QString oldName = rec.Fields[0];
    if (ConfirmYesNo(QStringLiteral("選択されたオブジェクトの名前を、変更してよいですか？")) !=
        zelvar::platform::IDYES)
        return false;
    bool ok = false;
    const bool ownSchema = owner == CurrentUser;
    if (type == otIndex) {
        // The index is named with its owner, so that another schema's index is renamed.
        ok = RenameIndex(QuoteQualifiedName(owner, oldName), quotedName(NewName));
    } else if (type == otTable && !ownSchema) {
        ok = zelvar::core::runAction({QStringLiteral("ALTER TABLE ") + QuoteQualifiedName(owner, oldName) +
                                      QStringLiteral(" RENAME TO ") + quotedName(NewName)},
                                     QStringLiteral("RENAME"));
    } else if (!ownSchema) {
        // RENAME acts in the logon user's schema only: another owner's view, sequence or
        // synonym cannot be renamed by it.
        ShowMsg(QStringLiteral("他のスキーマのオブジェクトの名前は、変更できません！"), 2);
        return false;
    } else {
        ok = RenameObject(QuoteObjectName(oldName), QuoteObjectName(NewName));
    }
    if (ok) refreshAfterChange();
    return ok;
}

// --- Dropping tables onto the tree ------------------------------------------------------------------

bool TfrmObjectList::AcceptsTableDrop(QTreeWidgetItem* Node) const
{
    if (!Node || !Node->parent()) return false;
    const bool typeNode = Node->data(0, Qt::UserRole + 2).isValid();
    if (OptTreeShow) return typeNode && Node->data(0, Qt::UserRole + 2).toInt() == otTable;
    const QTreeWidgetItem* parent = Node->parent();
    return !typeNode && isSchemaImage(Node->data(0, Qt::UserRole).toInt()) &&
           parent->data(0, Qt::UserRole + 2).isValid() &&
           parent->data(0, Qt::UserRole + 2).toInt() == otTable;
}

bool TfrmObjectList::dropEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const bool fromList = e->source() == lvReport || e->source() == lvIcons;
        QTreeWidgetItem* node = DBTree->itemAt(e->position().toPoint());
        if (fromList && (event->type() == QEvent::DragEnter || AcceptsTableDrop(node)))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const bool fromList = e->source() == lvReport || e->source() == lvIcons;
        QTreeWidgetItem* node = DBTree->itemAt(e->position().toPoint());
        if (!fromList || !AcceptsTableDrop(node)) {
            e->ignore();
            return true;
        }
        e->acceptProposedAction();
        DropTablesOnNode(node);
        return true;
    }
    default:
        return false;
    }
}

void TfrmObjectList::DropTablesOnNode(QTreeWidgetItem* Node)
{
    if (!AcceptsTableDrop(Node)) return;
    const QString schema = OptTreeShow ? Node->parent()->text(0) : Node->text(0);
    for (const SelectedObject& o : selectedObjects()) {
        if (o.image != otTable) continue;
        if (!CopyTable(o.owner, o.name, schema, QStringLiteral("Copy_") + o.name, 1))
            ShowMsg(QStringLiteral("テーブルコピーに失敗しました！"), 1);
    }
    refreshAfterChange();
}
