/*
 * Builds an MDI window with an owner tree on the left and the columns of the selected table, view
 * or synonym on the right. Callers store a wanted owner, name and type through the registered
 * operations and then run LocateObject, which reselects within the current folder or rebuilds the
 * tree. Selecting an object node runs ObjectTreeChange, which reads the columns, fills the list
 * and updates the FShown fields that LocateObject and the commands work from. Folders are read
 * from the dictionary when they are opened. FFilling is raised while nodes are added or removed,
 * so that the tree's signals do not start column reads for passing selections.
 */
#include "browser/ColumnList.h"

#include "browser/ColumnCopy.h"
#include "browser/ObjectList.h"
#include "components/ListViewEx.h"
#include "core/Constraints.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/LiteralHelpers.h"
#include "core/Lookups.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsOutput.h"
#include "oci/OCIDataSet.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kColumnListSection = QStringLiteral("ColumnList");
// Tree nodes keep their NodeImage under this role, and nodeImage() reads it back to tell owners,
// folders and objects apart. Rows of the column list keep their key marker under the same role.
constexpr int kImageRole = zelvar::shell::ImageIndexRole;
// The order here is the order of the folders below each owner. A name added here also needs a
// caption from columnListFolderCaption, or its folder would have an empty text and FolderNode
// could not find it.
const char* const kTypeNames[] = {"TABLE", "VIEW", "SYNONYM"};

// Drawn once, on the first call, and shared by all key rows afterwards. It paints into a QPixmap,
// so the first call must come after the application object exists.
QIcon keyIcon()
{
    static const QIcon icon = [] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(180, 130, 0), 2));
        p.drawEllipse(QRectF(2, 3, 6, 6));
        p.drawLine(QPointF(8, 6), QPointF(14, 6));
        p.drawLine(QPointF(12, 6), QPointF(12, 10));
        p.drawLine(QPointF(14, 6), QPointF(14, 9));
        return QIcon(pm);
    }();
    return icon;
}

// A transparent picture of the same 16 by 16 size as the key, so that the names of columns with
// and without a key start at the same position.
QIcon blankIcon()
{
    static const QIcon icon = [] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        return QIcon(pm);
    }();
    return icon;
}

// The image of a tree node drawn from the object browser's icons.
QIcon nodeIcon(int image)
{
    switch (image) {
    case TfrmColumnList::niOwner:
        return zelvar::browser::objectIcon(34);
    case TfrmColumnList::niLogonOwner:
        return zelvar::browser::objectIcon(35);
    case TfrmColumnList::niFolder:
    case TfrmColumnList::niFolderOpen:
        return QApplication::style()->standardIcon(
            image == TfrmColumnList::niFolder ? QStyle::SP_DirClosedIcon : QStyle::SP_DirOpenIcon);
    case TfrmColumnList::niTable:
        return zelvar::browser::objectIcon(otTable);
    case TfrmColumnList::niView:
        return zelvar::browser::objectIcon(otView);
    // niSynonym has no case of its own and is served here, as is any value that is not listed.
    default:
        return zelvar::browser::objectIcon(otSynonym);
    }
}

// With a null parent the node belongs to nobody until the caller adds it to a tree. The image goes
// both into the role and into the icon; the expand and collapse handlers later change only the
// icon, so a folder keeps niFolder in its role.
QTreeWidgetItem* newNode(QTreeWidgetItem* parent, const QString& text, int image)
{
    auto* node = new QTreeWidgetItem(parent, {text});
    node->setData(0, kImageRole, image);
    node->setIcon(0, nodeIcon(image));
    return node;
}

// The type text of a column: the data type and, where it has one, its size in brackets.
QString typeText(const TTableDefInfo& c)
{
    // With a size of "10" a VARCHAR2 column gives "VARCHAR2(10)"; with an empty size the bare type
    // name is returned, without brackets.
    const QString size = FormatColumnSize(c.DataType, c.DataLength, c.DataPrecision, c.DataScale);
    return size.isEmpty() ? c.DataType : c.DataType + QLatin1Char('(') + size + QLatin1Char(')');
}

// The owner's synonyms whose target is a table or a view of this database. The synonyms
// are looked up by their own owner (a PUBLIC synonym and one that names another
// schema's object alike), in one statement for the whole folder.
QHash<QString, QPair<QString, QString>> tableSynonyms(const QString& owner)
{
    // Keyed by synonym name, with the target's owner and name as the value. Errors are not caught
    // here: FillFolder and ObjectTreeChange call this inside their own try blocks.
    QHash<QString, QPair<QString, QString>> found;
    zelvar::core::runReader(2, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ取得(SELECT)"), [&](TOCIQuery& q) {
        zelvar::core::prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT S.SYNONYM_NAME,S.TABLE_OWNER,S.TABLE_NAME,O.OBJECT_TYPE\r\n"
                           "FROM SYS.ALL_SYNONYMS S, SYS.ALL_OBJECTS O\r\n"
                           "WHERE S.OWNER=:OWNER AND S.DB_LINK IS NULL AND\r\n"
                           " O.OWNER=S.TABLE_OWNER AND O.OBJECT_NAME=S.TABLE_NAME"),
            {QStringLiteral("OWNER")}, {owner});
        q.Open();
        while (!q.Eof()) {
            // The join returns a row for each object of the target's name, whatever its type. Only
            // table and view rows are kept, so a synonym for a sequence or a package never enters
            // the result.
            const int code = ObjectTypeCodeOf(q.FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString());
            if (code == otTable || code == otView)
                found.insert(q.FieldByName(QStringLiteral("SYNONYM_NAME"))->AsString(),
                             {q.FieldByName(QStringLiteral("TABLE_OWNER"))->AsString(),
                              q.FieldByName(QStringLiteral("TABLE_NAME"))->AsString()});
            q.Next();
        }
    });
    return found;
}

} // namespace

namespace zelvar::browser {

QString columnListFolderCaption(const QString& typeName)
{
    // Types other than these three have no folder in the tree; the empty caption makes FolderNode
    // give up before it searches.
    const int code = ObjectTypeCodeOf(typeName);
    return code == otTable || code == otView || code == otSynonym ? ObjectTypeCaption(code) : QString();
}

void registerColumnListWindow()
{
    using namespace zelvar::shell;
    // The three Set operations only store a value, in any order. LocateObject has to come after
    // them, because it is the step that compares the stored values with the shown object and fills
    // the tree; a window that was only created has an empty tree.
    WindowClass cls;
    cls.isInstance = instanceOf<TfrmColumnList>();
    cls.create = [](const WindowArgs& args) -> QWidget* {
        auto* window = new TfrmColumnList(args.owner);
        window->show();
        return window;
    };
    cls.operations[QStringLiteral("SetOwnerName")] = [](QWidget* w, const WindowArgs& a) {
        if (auto* list = windowAs<TfrmColumnList>(w)) list->SetOwnerName(a.objectOwner);
    };
    cls.operations[QStringLiteral("SetObjectName")] = [](QWidget* w, const WindowArgs& a) {
        if (auto* list = windowAs<TfrmColumnList>(w)) list->SetObjectName(a.objectName);
    };
    cls.operations[QStringLiteral("SetObjectType")] = [](QWidget* w, const WindowArgs& a) {
        if (auto* list = windowAs<TfrmColumnList>(w)) list->SetObjectType(a.text);
    };
    cls.operations[QStringLiteral("LocateObject")] = [](QWidget* w, const WindowArgs&) {
        if (auto* list = windowAs<TfrmColumnList>(w)) list->LocateObject();
    };
    registerWindowClass(QStringLiteral("TfrmColumnList"), std::move(cls));
}

} // namespace zelvar::browser

// Widgets come first, then the actions and menus, then the connections. FormCreate must stay last,
// since it calls UpdateCommands, which touches the buttons, the actions, the tree and the list.
TfrmColumnList::TfrmColumnList(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    setObjectName(QStringLiteral("frmColumnList"));
    setWindowTitle(QStringLiteral("カラム･リスト"));
    setWindowIcon(zelvar::browser::objectIcon(otTable));

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    // Each call appends to the bar, so the order of the calls below is the order of the buttons
    // from left to right.
    auto button = [&](const char* name, const QString& text, const QString& hint,
                      QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(body);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    btnEnd =
        button("btnEnd", QStringLiteral("終了(&E)"), QStringLiteral("閉じる"), QStyle::SP_DialogCloseButton);
    bar->addSpacing(8);
    btnColumnCopy = button("btnColumnCopy", QStringLiteral("SQL文の作成"), QStringLiteral("SQL文の作成"),
                           QStyle::SP_FileDialogDetailedView);
    btnCommentsEditor = button("btnCommentsEditor", QStringLiteral("コメント編集"),
                               QStringLiteral("コメント編集"), QStyle::SP_FileDialogContentsView);
    bar->addStretch(1);
    btnHelp = button("btnHelp", QStringLiteral("ヘルプ(&H)"), QStringLiteral("ヘルプ"),
                     QStyle::SP_DialogHelpButton);
    layout->addLayout(bar);

    Splitter = new QSplitter(Qt::Horizontal, body);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    ObjectTree = new QTreeWidget(Splitter);
    ObjectTree->setObjectName(QStringLiteral("ObjectTree"));
    ObjectTree->setHeaderHidden(true);
    ObjectTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ObjectTree->setContextMenuPolicy(Qt::CustomContextMenu);
    ColumnListView = new TListViewEx(Splitter);
    ColumnListView->setObjectName(QStringLiteral("ColumnListView"));
    ColumnListView->setColumnCount(3);
    ColumnListView->setHeaderLabels(
        {QStringLiteral("名前"), QStringLiteral("データ型"), QStringLiteral("コメント")});
    ColumnListView->setRootIsDecorated(false);
    ColumnListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ColumnListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ColumnListView->setContextMenuPolicy(Qt::CustomContextMenu);
    ColumnListView->setAlternatingRowColors(OptShowGridLines);
    ColumnListView->header()->resizeSection(0, 180);
    ColumnListView->header()->resizeSection(1, 130);
    Splitter->addWidget(ObjectTree);
    Splitter->addWidget(ColumnListView);
    // The column list takes the extra width when the window grows; the tree keeps its own.
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({220, 480});
    layout->addWidget(Splitter, 1);
    setWidget(body);
    resize(720, 480);

    // An action with a key is also added to the window itself. The WidgetWithChildrenShortcut
    // context limits the key to the time when the focus is inside this window, so another MDI
    // window can use the same keys without a conflict.
    auto action = [this](const char* name, const QString& text, const QKeySequence& key = {}) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        return a;
    };
    ColumnCopy2 =
        action("ColumnCopy2", QStringLiteral("SQL文の作成(&S)..."), QKeySequence(Qt::CTRL | Qt::Key_S));
    CommentsEditor1 = action("CommentsEditor1", QStringLiteral("コメント編集(&E)..."));
    CopyTableName1 = action("CopyTableName1", QStringLiteral("テーブル名 コピー(&T)"));
    Copy2 = action("Copy2", QStringLiteral("コピー"), QKeySequence(Qt::CTRL | Qt::Key_C));
    ListCopy2 = action("ListCopy2", QStringLiteral("リストのコピー"), QKeySequence(Qt::CTRL | Qt::Key_L));
    Help1 = action("Help1", QStringLiteral("ヘルプ(&H)"));
    Help2 = action("Help2", QStringLiteral("ヘルプ(&H)"));
    // Has no text and is in no menu; it exists only to carry Ctrl+A.
    auto* selectAll = action("SelectAll1", QString(), QKeySequence(Qt::CTRL | Qt::Key_A));
    TreePopup = new QMenu(this);
    TreePopup->setObjectName(QStringLiteral("TreePopup"));
    TreePopup->addActions({CommentsEditor1, CopyTableName1});
    TreePopup->addSeparator();
    TreePopup->addAction(Help1);
    ColumnPopup = new QMenu(this);
    ColumnPopup->setObjectName(QStringLiteral("ColumnPopup"));
    ColumnPopup->addAction(ColumnCopy2);
    ColumnPopup->addSeparator();
    ColumnPopup->addActions({Copy2, ListCopy2});
    ColumnPopup->addSeparator();
    ColumnPopup->addAction(Help2);

    // The commands that open the copy dialog and the comments editor wait for their classes.
    for (QObject* command : std::initializer_list<QObject*>{btnColumnCopy, ColumnCopy2})
        zelvar::shell::bindCommandTargets(command, {QStringLiteral("TfrmColumnCopy")});
    for (QObject* command : std::initializer_list<QObject*>{btnCommentsEditor, CommentsEditor1})
        zelvar::shell::bindCommandTargets(command, {QStringLiteral("TfrmCommentsEditor")});

    connect(btnEnd, &QToolButton::clicked, this, &QMdiSubWindow::close);
    connect(btnColumnCopy, &QToolButton::clicked, this, [this] { ColumnCopyClick(); });
    // The action follows the state of the toolbar button, so Ctrl+S does nothing while the button
    // is disabled.
    connect(ColumnCopy2, &QAction::triggered, this, [this] {
        if (btnColumnCopy->isEnabled()) ColumnCopyClick();
    });
    connect(btnCommentsEditor, &QToolButton::clicked, this, [this] { CommentsEditorClick(); });
    connect(CommentsEditor1, &QAction::triggered, this, [this] { CommentsEditorClick(); });
    connect(CopyTableName1, &QAction::triggered, this, [this] { CopyTableNameClick(); });
    connect(Copy2, &QAction::triggered, this, [this] { CopyClick(); });
    connect(ListCopy2, &QAction::triggered, this, [this] { ListCopyClick(); });
    connect(Help1, &QAction::triggered, this, [this] { HelpClick(); });
    connect(Help2, &QAction::triggered, this, [this] { HelpClick(); });
    connect(btnHelp, &QToolButton::clicked, this, [this] { HelpClick(); });
    // Ctrl+A reaches the whole window, but selects rows only when the column list has the focus;
    // in the tree it has no effect.
    connect(selectAll, &QAction::triggered, this, [this] {
        if (ColumnListView->hasFocus()) ColumnListView->selectAll();
    });
    // Clearing or refilling the tree moves the current item several times. Without the FFilling
    // test each of these moves would read the columns of a node nobody chose.
    connect(ObjectTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (!FFilling) ObjectTreeChange(node);
    });
    // A folder is read again each time the user opens it, so objects created in the meantime
    // appear. During rebuildTree only the icon changes here, because that method has already
    // filled the folder before it expands it.
    connect(ObjectTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        const int image = nodeImage(node);
        if (image == niFolder || image == niFolderOpen) {
            node->setIcon(0, nodeIcon(niFolderOpen));
            if (!FFilling) FillFolder(node);
        }
    });
    connect(ObjectTree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        const int image = nodeImage(node);
        if (image == niFolder || image == niFolderOpen) node->setIcon(0, nodeIcon(niFolder));
    });
    connect(ColumnListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
    // The commands are refreshed before the menu opens. The position arrives in viewport
    // coordinates, so it is mapped through the viewport and not through the tree widget, whose
    // frame would shift it.
    connect(ObjectTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateCommands();
        TreePopup->popup(ObjectTree->viewport()->mapToGlobal(at));
    });
    connect(ColumnListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateCommands();
        ColumnPopup->popup(ColumnListView->viewport()->mapToGlobal(at));
    });
    FormCreate();
}

TfrmColumnList::~TfrmColumnList()
{
    FormDestroy();
}

void TfrmColumnList::FormCreate()
{
    // A failed read of the owners is only logged. The window still opens, and rebuildTree adds
    // PUBLIC even to an empty list.
    try {
        GetUserNames(FOwnerList);
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("ユーザー取得(SELECT)"), QString::fromUtf8(e.what()));
    }
    if (OptSaveWinInfo) {
        // The size set by the constructor is kept before the saved position is loaded. It is put
        // back when a dimension is 0 and the main window's object list offers none either: with
        // FWidth 0 and no frmMain, QSize() has width -1, so the window returns to 720 by 480.
        const QSize design = size();
        LoadFormPos(WindowFilePath(QStringLiteral("TOOLS")), kColumnListSection);
        const QSize browser = frmMain ? frmMain->GetObjectListSize() : QSize();
        if ((FWidth == 0 && browser.width() <= 0) || (FHeight == 0 && browser.height() <= 0)) resize(design);
    }
    UpdateCommands();
    TfrmBaseClassMDIForm::FormCreate();
}

// FDestroyed makes a second call return at once. A failure to save the position is logged and not
// passed on, because this runs from the destructor, where an escaping exception would end the
// program.
void TfrmColumnList::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    TfrmBaseClassMDIForm::FormDestroy();
    try {
        if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("TOOLS")), kColumnListSection);
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("カラム･リスト"), QString::fromUtf8(e.what()));
    }
    FOwnerList.clear();
}

// A null node gives -1, which is below every NodeImage value, so callers can test the result
// without checking the node first.
int TfrmColumnList::nodeImage(const QTreeWidgetItem* node) const
{
    return node ? node->data(0, kImageRole).toInt() : -1;
}

QTreeWidgetItem* TfrmColumnList::OwnerNode(const QString& owner) const
{
    for (int i = 0; i < ObjectTree->topLevelItemCount(); ++i)
        if (ObjectTree->topLevelItem(i)->text(0) == owner) return ObjectTree->topLevelItem(i);
    return nullptr;
}

// Folders are found by their caption, the same text rebuildTree gave them. An unknown owner or a
// type without a folder gives null.
QTreeWidgetItem* TfrmColumnList::FolderNode(const QString& owner, const QString& typeName) const
{
    QTreeWidgetItem* root = OwnerNode(owner);
    const QString caption = zelvar::browser::columnListFolderCaption(typeName);
    if (!root || caption.isEmpty()) return nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == caption) return root->child(i);
    return nullptr;
}

// Accepts a null folder, so the result of FolderNode can be passed on unchecked. The comparison is
// exact, including case.
QTreeWidgetItem* TfrmColumnList::findChild(QTreeWidgetItem* folder, const QString& name) const
{
    if (!folder) return nullptr;
    for (int i = 0; i < folder->childCount(); ++i)
        if (folder->child(i)->text(0) == name) return folder->child(i);
    return nullptr;
}

// Compares the wanted object with the FShown fields, types by their code. With HR.EMP shown from
// the table folder, a wish for table HR.DEPT only moves the selection, while view HR.V1 or an
// object of another owner rebuilds the tree.
void TfrmColumnList::LocateObject()
{
    QString shownType;
    ObjectTypeNameOfCaption(FShownFolderCaption, shownType);
    const bool sameFolder = !FShownFolderCaption.isEmpty() && FOwnerName == FShownOwner &&
                            ObjectTypeCodeOf(FObjectType) == ObjectTypeCodeOf(shownType);
    if (sameFolder && FObjectName == FShownName) return;
    if (sameFolder) {
        // Only the object differs: select it within its folder, which is refilled once
        // when the object is not in it (created since the folder was filled).
        QTreeWidgetItem* folder = FolderNode(FOwnerName, FObjectType);
        QTreeWidgetItem* node = findChild(folder, FObjectName);
        if (!node && folder) {
            FillFolder(folder);
            node = findChild(folder, FObjectName);
        }
        // The selection change runs ObjectTreeChange, which loads the columns. An object that is
        // missing even after the refill is not selected, and the tree is not rebuilt for it.
        if (node) {
            ObjectTree->setCurrentItem(node);
            ObjectTree->scrollToItem(node);
        }
        return;
    }
    rebuildTree();
}

// The owners with the logon user first (with [TreeSetup] Firstmost) and PUBLIC last; the
// wanted owner's folder of the wanted type filled and opened, and the object selected.
void TfrmColumnList::rebuildTree()
{
    ++FRebuildCount;
    FFilling = true;
    ObjectTree->clear();
    ColumnListView->clear();
    // With the folder caption empty, LocateObject cannot take its short paths until an object has
    // been selected again. If the wanted object is not found, the next request therefore rebuilds
    // the tree.
    FShownOwner.clear();
    FShownFolderCaption.clear();
    FShownName.clear();
    // For the list HR, PUBLIC, SCOTT and the user SCOTT, the result is SCOTT, HR, PUBLIC with
    // OptFirstmost and HR, SCOTT, PUBLIC without it. PUBLIC is skipped in the loop and appended
    // once at the end, even when FOwnerList lacks it.
    QStringList owners;
    if (OptFirstmost && FOwnerList.contains(CurrentUser)) owners.append(CurrentUser);
    for (const QString& owner : std::as_const(FOwnerList))
        if (owner != QLatin1String("PUBLIC") && !owners.contains(owner)) owners.append(owner);
    owners.append(QStringLiteral("PUBLIC"));
    QTreeWidgetItem* wanted = nullptr;
    for (const QString& owner : std::as_const(owners)) {
        auto* root = newNode(nullptr, owner, owner == CurrentUser ? niLogonOwner : niOwner);
        ObjectTree->addTopLevelItem(root);
        for (const char* type : kTypeNames) {
            auto* folder =
                newNode(root, zelvar::browser::columnListFolderCaption(QString::fromLatin1(type)), niFolder);
            // The folder is still empty, so the expand mark has to be forced; without it the user
            // could not open the folder and so could not trigger its filling.
            folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            if (owner == FOwnerName &&
                ObjectTypeCodeOf(FObjectType) == ObjectTypeCodeOf(QString::fromLatin1(type))) {
                // Filled before it is expanded, while FFilling is still set, so that the expand
                // handler does not run the same query a second time.
                FillFolder(folder);
                root->setExpanded(true);
                folder->setExpanded(true);
                wanted = findChild(folder, FObjectName);
            }
        }
    }
    // Must be cleared before the selection below, or the change handler would ignore it and the
    // column list would stay empty.
    FFilling = false;
    if (wanted) {
        ObjectTree->setCurrentItem(wanted);
        ObjectTree->scrollToItem(wanted);
    } else {
        // Nothing was found to select, so the handler is called directly, usually with null, to
        // reset the caption, the list and the commands.
        ObjectTreeChange(ObjectTree->currentItem());
    }
    ObjectTree->repaint();
}

// Expects a folder node; null and owner nodes, which have no parent, are ignored. The names are
// read completely before the tree is touched, and the old children are then replaced as a whole.
void TfrmColumnList::FillFolder(QTreeWidgetItem* folder)
{
    QTreeWidgetItem* root = folder ? folder->parent() : nullptr;
    if (!root) return;
    QString typeName;
    ObjectTypeNameOfCaption(folder->text(0), typeName);
    const int code = ObjectTypeCodeOf(typeName);
    const int image = code == otTable ? niTable : code == otView ? niView : niSynonym;
    const QString owner = root->text(0);
    // The previous value is restored at the end, because rebuildTree calls this with the flag
    // already set and still needs it afterwards.
    const bool wasFilling = FFilling;
    FFilling = true;
    QStringList names;
    try {
        zelvar::core::runReader(2, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ取得(SELECT)"), [&](TOCIQuery& q) {
            zelvar::core::prepareReader(
                q,
                QStringLiteral("/* Zelvar */ SELECT OBJECT_NAME FROM SYS.ALL_OBJECTS\r\n"
                               "WHERE OWNER=:OWNER AND OBJECT_TYPE=:OBJECT_TYPE ORDER BY 1"),
                {QStringLiteral("OWNER"), QStringLiteral("OBJECT_TYPE")}, {owner, typeName});
            q.Open();
            while (!q.Eof()) {
                names.append(q.FieldByName(QStringLiteral("OBJECT_NAME"))->AsString());
                q.Next();
            }
        });
        if (code == otSynonym && !names.isEmpty()) {
            // The hash has no order, so it only serves to filter the names, which keep the sorting
            // of the query. Synonyms with a remote target or with a target other than a table or
            // view drop out.
            const auto targets = tableSynonyms(owner);
            names.erase(std::remove_if(names.begin(), names.end(),
                                       [&](const QString& n) { return !targets.contains(n); }),
                        names.end());
        }
    } catch (const std::exception& e) {
        // A failed read is logged and leaves the folder empty, with no partial list.
        WriteEventLog(2, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ取得(SELECT)"), QString::fromUtf8(e.what()));
        names.clear();
    }
    // The name is kept as text because the selected node itself is deleted with the other children
    // below.
    const QString current = ObjectTree->currentItem() && ObjectTree->currentItem()->parent() == folder
                                ? ObjectTree->currentItem()->text(0)
                                : QString();
    qDeleteAll(folder->takeChildren());
    for (const QString& name : std::as_const(names))
        if (!IsRecycleBinName(name)) newNode(folder, name, image);
    // A folder that turned out empty loses the expand mark that rebuildTree had forced.
    folder->setChildIndicatorPolicy(folder->childCount() > 0 ? QTreeWidgetItem::ShowIndicator
                                                             : QTreeWidgetItem::DontShowIndicator);
    FFilling = wasFilling;
    // When the selected object still exists, its new node becomes current with FFilling set, so
    // the columns already shown are not read again. When it is gone, the handler runs for whatever
    // item is current now, unless an outer fill is in progress.
    if (!current.isEmpty()) {
        if (QTreeWidgetItem* again = findChild(folder, current)) {
            FFilling = true;
            ObjectTree->setCurrentItem(again);
            FFilling = wasFilling;
        } else if (!FFilling) {
            ObjectTreeChange(ObjectTree->currentItem());
        }
    }
}

void TfrmColumnList::setCaption(const QString& caption)
{
    if (caption == windowTitle()) return;
    setWindowTitle(caption);
    if (frmMain) frmMain->RenameTaskBarItem(this, caption);
}

// Runs for every kind of node, null included. The caption and the list are reset first, so an
// owner or a folder leaves an empty list; only a third-level node goes on to the read.
void TfrmColumnList::ObjectTreeChange(QTreeWidgetItem* node)
{
    setCaption(QStringLiteral("カラム･リスト"));
    ColumnListView->clear();
    const int image = nodeImage(node);
    // The image test comes first and also catches null, whose image is -1, so the parent calls are
    // reached only with a real node.
    if (image < niTable || !node->parent() || !node->parent()->parent()) {
        UpdateCommands();
        return;
    }
    const QString owner = node->parent()->parent()->text(0);
    const QString name = node->text(0);
    setCaption(QStringLiteral("%1.%2 : カラム･リスト").arg(owner, name));
    // Set before the read, so they name the selected object even when reading its columns fails.
    FShownOwner = owner;
    FShownFolderCaption = node->parent()->text(0);
    FShownName = name;
    QString readOwner = owner;
    QString readName = name;
    try {
        // The columns of a synonym come from its target, while the caption and the FShown fields
        // keep the synonym's own owner and name. If the lookup finds no target, the read is tried
        // with the synonym's name.
        if (image == niSynonym) {
            const auto targets = tableSynonyms(owner);
            const auto it = targets.find(name);
            if (it != targets.end()) {
                readOwner = it->first;
                readName = it->second;
            }
        }
        if (GetTableDefinition(readOwner, readName)) {
            // A copy of the shared ColumnDefList, so the loop keeps these columns whatever later
            // dictionary reads do to that list.
            const QList<TTableDefInfo> columns = ColumnDefList;
            const bool keys = GetTableConstraints(readOwner, readName);
            for (const TTableDefInfo& c : columns) {
                auto* item = new QTreeWidgetItem(ColumnListView, {c.ColumnName, typeText(c), c.Comments});
                // Only the value 1 draws the key. When the constraints could not be read, 255 is
                // stored and the row gets the blank icon, so the columns are listed all the same.
                const int columnImage = keys ? IsPrimaryKeyColumn(c.ColumnName) : 255;
                item->setData(0, kImageRole, columnImage);
                item->setIcon(0, columnImage == 1 ? keyIcon() : blankIcon());
            }
        }
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("カラム取得(SELECT)"), QString::fromUtf8(e.what()));
    }
    UpdateCommands();
}

// Synonyms are left out on purpose of the test: the comments editor and the table name command
// work only with a table or view node.
bool TfrmColumnList::objectNodeSelected() const
{
    const int image = nodeImage(ObjectTree->currentItem());
    return image == niTable || image == niView;
}

// Two conditions decide everything: selected rows in the list, and a table or view as the current
// node. For a synonym with rows selected, the copy commands are on and the comments editor is off.
void TfrmColumnList::UpdateCommands()
{
    const bool rows = !ColumnListView->selectedItems().isEmpty();
    const bool tableOrView = objectNodeSelected();
    zelvar::shell::setCommandEnabled(btnColumnCopy, rows);
    zelvar::shell::setCommandEnabled(ColumnCopy2, rows);
    zelvar::shell::setCommandEnabled(btnCommentsEditor, tableOrView);
    zelvar::shell::setCommandEnabled(CommentsEditor1, tableOrView);
    CopyTableName1->setEnabled(tableOrView);
    Copy2->setEnabled(rows);
    ListCopy2->setEnabled(rows);
}

// The chosen columns go to the column copy dialog in list order.
void TfrmColumnList::ColumnCopyClick()
{
    // The shared list is emptied first, so columns of an earlier call do not reach the dialog. The
    // loop walks the rows from the top because selectedItems() does not promise list order. Names
    // are passed through QuoteObjectName; the type text goes along as displayed.
    ClearColumnRecList();
    for (int i = 0; i < ColumnListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ColumnListView->topLevelItem(i);
        if (item->isSelected())
            ColumnRecList.append({QuoteObjectName(item->text(0)), QString(), item->text(1)});
    }
    // Without a registered class that can be shown modally, the command ends silently.
    const zelvar::shell::WindowClass* cls = zelvar::shell::findWindowClass(QStringLiteral("TfrmColumnCopy"));
    if (!cls || !cls->showModal) return;
    zelvar::shell::WindowArgs args;
    args.owner = this;
    args.objectOwner = FShownOwner;
    args.objectName = FShownName;
    try {
        cls->showModal(args);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
    }
}

void TfrmColumnList::CommentsEditorClick()
{
    if (!objectNodeSelected() || !frmMain) return;
    frmMain->OpenCommentsEditor(FShownOwner, FShownName);
}

void TfrmColumnList::CopyTableNameClick()
{
    if (!objectNodeSelected()) return;
    // Copies the bare name, without owner and without quoting.
    QApplication::clipboard()->setText(FShownName);
}

void TfrmColumnList::CopyClick()
{
    if (frmMain && !ColumnListView->selectedItems().isEmpty()) frmMain->CopyListViewCaptions(ColumnListView);
}

void TfrmColumnList::ListCopyClick()
{
    if (frmMain && !ColumnListView->selectedItems().isEmpty()) frmMain->CopyListViewText(ColumnListView);
}

void TfrmColumnList::HelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 68);
}
