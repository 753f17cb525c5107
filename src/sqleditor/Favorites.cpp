/*
 * Stores an SQL text as a named file in the favourites folder and lets the user rename or delete
 * the files already there. The tree mirrors the folder: FillFavoritesTree builds one node per
 * file, and DirMonitor has it rebuilt when the folder changes. FavoritePath turns a node's name
 * into its file path for saving, renaming and deleting. FFilling marks changes made by the code
 * itself, so that the tree's signals are not taken for user actions.
 */
#include "sqleditor/Favorites.h"

#include "components/DirMonitor.h"
#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "components/ShellComponents.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/SettingsOutput.h"
#include "platform/MessageBox.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"
#include "sqleditor/SidePaneIcons.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace zelvar::platform;

namespace {
// This role tells the nodes apart as well: the root holds 0 and a file node 1, which is what
// isFavoriteNode tests.
constexpr int ImageRole = zelvar::shell::ImageIndexRole;
}

TfrmSetupFavorite::TfrmSetupFavorite(QWidget* owner, const QStringList& lines) : QDialog(owner), FLines(lines)
{
    setObjectName(QStringLiteral("frmSetupFavorite"));
    setWindowTitle(QStringLiteral("お気に入りの追加"));
    auto* root = new QVBoxLayout(this);
    auto* head1 = new QLabel(QStringLiteral("このＳＱＬがお気に入りに追加されます。"), this);
    QFont bold = head1->font();
    bold.setBold(true);
    head1->setFont(bold);
    root->addWidget(head1);
    auto* head2 = new QLabel(
        QStringLiteral("頻繁に使用するＳＱＬを登録します。登録されたＳＱＬは、ＳＱＬエディタで簡単に"
                       "呼出すことができます。"),
        this);
    head2->setWordWrap(true);
    root->addWidget(head2);
    SQLText = new TEditorEx(this);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    SQLText->setContextMenuPolicy(Qt::CustomContextMenu);
    root->addWidget(SQLText, 1);
    auto* nameRow = new QHBoxLayout;
    root->addLayout(nameRow);
    auto* nameLabel = new QLabel(QStringLiteral("名前："), this);
    InpFavoriteName = new QLineEdit(this);
    InpFavoriteName->setObjectName(QStringLiteral("InpFavoriteName"));
    nameLabel->setBuddy(InpFavoriteName);
    btnAddFavorite = new QPushButton(QStringLiteral("登録(&O)"), this);
    btnAddFavorite->setObjectName(QStringLiteral("btnAddFavorite"));
    btnAddFavorite->setToolTip(QStringLiteral("お気に入りに登録します。"));
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(InpFavoriteName, 1);
    nameRow->addWidget(btnAddFavorite);

    auto* treeRow = new QHBoxLayout;
    root->addLayout(treeRow);
    Favorites = new QTreeWidget(this);
    Favorites->setObjectName(QStringLiteral("Favorites"));
    Favorites->setHeaderHidden(true);
    Favorites->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Favorites->setMinimumHeight(120);
    treeRow->addWidget(Favorites, 1);
    auto* side = new QVBoxLayout;
    treeRow->addLayout(side, 1);
    auto* explain =
        new QLabel(QStringLiteral("項目の名前を変更または削除するには、項目を選択してから ［名前の変更］ "
                                  "ボタン、または ［削除］ ボタンをクリックしてください。"),
                   this);
    explain->setWordWrap(true);
    side->addWidget(explain);
    auto* buttons = new QHBoxLayout;
    side->addLayout(buttons);
    btnRename = new QPushButton(QStringLiteral("名前の変更(&R)"), this);
    btnRename->setObjectName(QStringLiteral("btnRename"));
    btnDelete = new QPushButton(QStringLiteral("削除(&D)"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    // Both stay off until UpdateButtons finds a file node current in a focused tree.
    btnRename->setEnabled(false);
    btnDelete->setEnabled(false);
    buttons->addWidget(btnRename);
    buttons->addWidget(btnDelete);
    side->addStretch();

    auto* bottom = new QHBoxLayout;
    root->addLayout(bottom);
    bottom->addStretch();
    btnOK = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    bottom->addWidget(btnOK);
    bottom->addWidget(btnHelp);

    EditorPopup = new QMenu(this);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    Copy1 = EditorPopup->addAction(QStringLiteral("コピー(&C)"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    SelectAll1 = EditorPopup->addAction(QStringLiteral("すべてを選択(&S)"));
    SelectAll1->setObjectName(QStringLiteral("SelectAll1"));
    EditorPopup->addSeparator();
    Option1 = EditorPopup->addAction(QStringLiteral("オプション(&O)..."));
    Option1->setObjectName(QStringLiteral("Option1"));
    connect(Copy1, &QAction::triggered, this, [this] {
        QApplication::clipboard()->clear();
        SQLText->copy();
    });
    connect(SelectAll1, &QAction::triggered, this, [this] { SQLText->selectAll(); });
    connect(Option1, &QAction::triggered, this, [this] {
        // A result of 1 from the options dialog makes the SQL view take over the settings held by
        // EditorProp.
        if (frmMain && frmMain->ShowOptionsDialog(4) == 1 && frmMain->EditorProp)
            frmMain->EditorProp->AssignTo(SQLText);
    });
    connect(SQLText, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        EditorPopupPopup();
        EditorPopup->popup(SQLText->mapToGlobal(pos));
    });
    connect(SQLText, &QsciScintillaBase::SCN_DOUBLECLICK, this, [this](int, int, int) {
        if (frmMain) frmMain->SelectEditorToken(SQLText);
    });

    FileOperator = new TFileOperator(this);
    // The flags ask for an operation that can be undone, touches files only and shows no progress.
    FileOperator->Options = fofAllowUndo | fofFilesOnly | fofSilent;
    DirMonitor = new TDirMonitor(this);
    DirMonitor->SetFilter(dmfFileName | dmfAttributes | dmfSize | dmfLastWrite);
    DirMonitor->SetIncludeSubDir(false);
    DirMonitor->SetInterval(500);
    DirMonitor->OnChange = [this](QObject*) {
        // Changes reported before the first fill are ignored; FillFavoritesTree sets Loaded.
        if (Loaded) FillFavoritesTree();
    };

    connect(btnAddFavorite, &QPushButton::clicked, this, [this] { btnAddFavoriteClick(); });
    connect(btnRename, &QPushButton::clicked, this, [this] { btnRenameClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    // Closing ends in accept, just as a successful registration does, so the dialog's result does
    // not tell the two apart.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 80);
    });
    connect(Favorites, &QTreeWidget::itemSelectionChanged, this, [this] {
        // The bold font follows each selection change, but during a fill FavoritesClick is held
        // back. Otherwise selecting the root there would overwrite the name the user is typing.
        boldSelectedNodes();
        if (!FFilling) FavoritesClick();
    });
    connect(Favorites, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        // itemChanged also fires for fonts, icons and stored data. Only a file node whose text
        // differs from the name kept in UserRole has been renamed by the user.
        if (FFilling || !isFavoriteNode(item)) return;
        const QString old = item->data(0, Qt::UserRole).toString();
        if (item->text(0) != old) FavoritesEdited(item, old, item->text(0));
    });
    Favorites->installEventFilter(this);

    // Creation: the editors' settings, the text, the monitor on the favourites folder.
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(SQLText);
    SQLText->setText(FLines.join(QStringLiteral("\r\n")));
    SQLText->setReadOnly(true);
    // Only the folder is set here; watching starts in showEvent, after the tree has been filled.
    DirMonitor->SetDirectory(OptFavoritesFolder);
    Loaded = false;
    resize(560, 480);
}

QString TfrmSetupFavorite::FavoritePath(const QString& name)
{
    // The dot is added here, so OptSqlFileExt holds the extension without it: name "a" and
    // extension "sql" give "a.sql" in the folder.
    return IncludeBackslash(OptFavoritesFolder) + name + QLatin1Char('.') + OptSqlFileExt;
}

void TfrmSetupFavorite::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FShown) return;
    FShown = true;
    // The fill restores the monitor to the state it found, which is off at this point. The monitor
    // is therefore switched on explicitly afterwards.
    FillFavoritesTree();
    DirMonitor->SetActive(true);
    InpFavoriteName->setFocus();
}

// The selected node is drawn in bold, the others in the tree's font.
void TfrmSetupFavorite::boldSelectedNodes()
{
    // The flag is saved and restored, not simply cleared, because this also runs from within
    // FillFavoritesTree when the root is selected. Clearing it would end the protection before the
    // fill is done.
    const bool filling = FFilling;
    FFilling = true; // a font change is no rename
    for (QTreeWidgetItemIterator it(Favorites); *it; ++it) {
        QFont font = Favorites->font();
        font.setBold((*it)->isSelected());
        // Setting a font raises itemChanged, so nodes that already have the right one are left
        // alone.
        if ((*it)->font(0) != font) (*it)->setFont(0, font);
    }
    FFilling = filling;
}

bool TfrmSetupFavorite::isFavoriteNode(const QTreeWidgetItem* item) const
{
    // Accepts null, so callers can pass currentItem without a check.
    return item && item->data(0, ImageRole).toInt() == 1;
}

void TfrmSetupFavorite::FillFavoritesTree()
{
    // The monitor pauses during the fill and gets its former state back at the end. This suits
    // both callers: the first show, where it is off, and its own change report, where it is on.
    const bool active = DirMonitor->Active();
    DirMonitor->SetActive(false);
    Loaded = true;
    QStringList files;
    ListFiles(IncludeBackslash(OptFavoritesFolder) + QStringLiteral("*.") + OptSqlFileExt,
              faAnyFile & ~faDirectory, files);
    FFilling = true;
    Favorites->setUpdatesEnabled(false);
    // Deletes all nodes, so item pointers from before a refill are invalid, and the former
    // selection is gone.
    Favorites->clear();
    auto* root = new QTreeWidgetItem(Favorites, {QStringLiteral("お気に入り")});
    root->setIcon(0, sidePaneIcon(siClosedFolder));
    root->setData(0, ImageRole, 0);
    for (const QString& file : std::as_const(files)) {
        const QString name = ExtractFileBaseName(file);
        auto* node = new QTreeWidgetItem(root, {name});
        node->setIcon(0, sidePaneIcon(siFile));
        node->setData(0, ImageRole, 1);
        // UserRole keeps the name the file has on disk. After an edit it is the only place where
        // the old name can still be found.
        node->setData(0, Qt::UserRole, name);
        // Only file nodes can be edited; the root keeps its caption. With the edit triggers off,
        // editing starts solely through btnRenameClick.
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    }
    root->setExpanded(true);
    // With the root current, the UpdateButtons call below turns both buttons off.
    Favorites->setCurrentItem(root);
    Favorites->setUpdatesEnabled(true);
    FFilling = false;
    UpdateButtons();
    DirMonitor->SetActive(active);
}

void TfrmSetupFavorite::btnAddFavoriteClick()
{
    const QString name = InpFavoriteName->text();
    if (name.isEmpty()) {
        ShowMsg(QStringLiteral("「%1」 が、設定されていません！").arg(QStringLiteral("名前")), 2);
        InpFavoriteName->setFocus();
        return;
    }
    const QString path = FavoritePath(name);
    // Asked only when the file exists. "No" is the default button, so pressing Enter by habit does
    // not replace a favourite; declining returns to the name field.
    if (QFileInfo::exists(path) &&
        messageBox(QStringLiteral("ファイル ｢%1｣ は、既に存在します。\r\n既存のファイルを置き換えますか？")
                       .arg(path),
                   QStringLiteral("警告"), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, this) != IDYES) {
        InpFavoriteName->setFocus();
        return;
    }
    try {
        // If saving fails, the message appears and the dialog stays open with the name intact, so
        // the user can try another one.
        saveSjisLines(path, FLines);
    } catch (const EInOutError& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        return;
    }
    accept();
}

void TfrmSetupFavorite::FavoritesClick()
{
    QTreeWidgetItem* item = Favorites->currentItem();
    // Takes the node's name into the input field, so registering under an existing favourite's
    // name leads to the replace question.
    if (item) InpFavoriteName->setText(item->text(0));
    UpdateButtons();
}

void TfrmSetupFavorite::UpdateButtons()
{
    QTreeWidgetItem* item = Favorites->currentItem();
    // The buttons need the focus in the tree as well as a file node. Losing the focus triggers no
    // update, so they stay enabled while the user moves over to click them.
    const bool on = item && Favorites->hasFocus() && isFavoriteNode(item);
    btnRename->setEnabled(on);
    btnDelete->setEnabled(on);
}

void TfrmSetupFavorite::btnRenameClick()
{
    QTreeWidgetItem* item = Favorites->currentItem();
    // F2 arrives here without regard to the button's state, so the node is tested again.
    if (!isFavoriteNode(item)) return;
    Favorites->setFocus();
    // Opens the editor in place. A changed text comes back through itemChanged, which calls
    // FavoritesEdited.
    Favorites->editItem(item, 0);
}

void TfrmSetupFavorite::FavoritesEdited(QTreeWidgetItem* item, const QString& oldText, const QString& newText)
{
    // The item already shows the new text at this point; the file is still under the old name.
    if (newText == oldText || !isFavoriteNode(item)) return;
    FileOperator->Operation = foRename;
    FileOperator->FromFiles = FavoritePath(oldText);
    FileOperator->ToFiles = FavoritePath(newText);
    FileOperator->Execute();
    FFilling = true;
    // Whether the new file exists after the operation decides which name is recorded, since
    // Execute's outcome is not consulted. This name is the source path of the next rename.
    // FFilling keeps the itemChanged raised here from being handled as another edit.
    item->setData(0, Qt::UserRole, QFileInfo::exists(FavoritePath(newText)) ? newText : oldText);
    FFilling = false;
    Favorites->setFocus();
    UpdateButtons();
}

void TfrmSetupFavorite::btnDeleteClick()
{
    QTreeWidgetItem* item = Favorites->currentItem();
    if (!isFavoriteNode(item)) return;
    FileOperator->Operation = foDelete;
    FileOperator->Options = fofAllowUndo | fofFilesOnly | fofSilent;
    FileOperator->FromFiles = FavoritePath(item->text(0));
    // FileOperator is shared with renaming, whose target path would otherwise still be set.
    FileOperator->ToFiles.clear();
    // The node is not removed here; it disappears when DirMonitor reports the change and the tree
    // is refilled.
    FileOperator->Execute();
    Favorites->setFocus();
    UpdateButtons();
}

void TfrmSetupFavorite::EditorPopupPopup()
{
    Copy1->setEnabled(SQLText->hasSelectedText());
    // Off once the selection covers the whole text, and also for an empty text, where both lengths
    // are 0.
    SelectAll1->setEnabled(SQLText->selectedText().length() < SQLText->text().length());
}

bool TfrmSetupFavorite::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Favorites) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_F2) {
                btnRenameClick();
                // Returning true consumes the key, so the tree does not handle it a second time.
                return true;
            }
            if (key == Qt::Key_Delete) {
                btnDeleteClick();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // The button state depends on the focus, so it is worked out again when the tree gains
            // it, but not in the middle of a fill.
            if (!FFilling) UpdateButtons();
        }
    }
    return QDialog::eventFilter(watched, event);
}
