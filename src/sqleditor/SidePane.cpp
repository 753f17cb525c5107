// The side pane of the SQL editor: sizing, paging, the two file trees with their
// folder monitors and file commands, and the editor operations it serves.
#include "sqleditor/SidePane.h"
#include "sqleditor/DelHistory.h"
#include "sqleditor/EditorFiles.h"
#include "sqleditor/Favorites.h"
#include "sqleditor/ObjectView.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/SidePaneGuide.h"
#include "sqleditor/SidePaneIcons.h"

#include "components/DirMonitor.h"
#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "components/ListViewEx.h"
#include "components/ShellComponents.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "platform/TextFiles.h"
#include "shell/CommonFrameDBGrid.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace zelvar::sqleditor {

namespace {
// A static inside a function is built on first use, so it is ready even for a caller that runs
// during static initialisation. It starts empty, which runSideDialog takes as plain exec().
SideDialogRunner& dialogRunner()
{
    static SideDialogRunner runner;
    return runner;
}

// Empty until setFolderOpener fills it. StartExplorer1Click then goes to the desktop services
// instead.
FolderOpener& folderOpener()
{
    static FolderOpener opener;
    return opener;
}

const QString showHintNormal = QStringLiteral("テーロ・ウィンドウを\r\n最大化します\r\nShift+Ctrl+2");
const QString showHintWiden = QStringLiteral("テーロ・ウィンドウを\r\nフリーサイズにします\r\nShift+Ctrl+2");
} // namespace

// Hands back the runner it replaces, so that a caller can restore it later. Passing an empty one
// brings back exec().
SideDialogRunner setSideDialogRunner(SideDialogRunner runner)
{
    return std::exchange(dialogRunner(), std::move(runner));
}

// The value returned by a runner takes the place of the dialog's own result code.
int runSideDialog(QDialog* dialog)
{
    if (dialogRunner()) return dialogRunner()(dialog);
    return dialog->exec();
}

FolderOpener setFolderOpener(FolderOpener opener)
{
    return std::exchange(folderOpener(), std::move(opener));
}

// 0 to 9 give the digits and 10 to 19 the letters A to J, so 12 gives C. Any other index gives an
// empty string.
QString FileHistoryKey(int index)
{
    if (index >= 0 && index <= 9) return QString::number(index);
    if (index >= 10 && index <= 19) return QString(QChar(u'A' + (index - 10)));
    return {};
}

// The constructor moves pnlBase into a new splitter, so pnlBase must already sit in the box layout
// of its parent. pnlTeloWindow is assigned only after the constructor has returned, so code that
// runs inside it cannot reach the pane through this field.
void createSidePane(TfrmSQLEditor* editor)
{
    editor->pnlTeloWindow = new TSidePane(editor);
}

void showSidePane(TfrmSQLEditor* editor)
{
    if (TSidePane* pane = editor->pnlTeloWindow) {
        pane->tabSQLGuide->ApplyGuideSettings();
        // The splitter has its real width only now: give the pane its width again.
        const int width = pane->PaneWidth();
        // The larger of the two widths counts, as the splitter may still report less than the
        // window. With 1000 in total and a pane of 250, the editor gets 750.
        const int total = std::max(pane->VSplitter1->width(), editor->width());
        pane->VSplitter1->setSizes({std::max(0, total - width), width});
    }
}

void registerSideWindows()
{
    zelvar::shell::WindowClass cls;
    cls.showModal = [](const zelvar::shell::WindowArgs& args) {
        // The dialog lives on the stack, so its list has to be copied out before the return. That
        // happens whatever the result code is, and editedLines may be null.
        TfrmDelHistory dialog(args.owner, args.lines);
        const int result = runSideDialog(&dialog);
        if (args.editedLines) *args.editedLines = dialog.GetHistoryList();
        return result;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmDelHistory"), std::move(cls));
}

} // namespace zelvar::sqleditor

using namespace zelvar::sqleditor;

namespace {
// Reports the start and the end of a drag of a splitter handle.
class SplitterDragWatch : public QObject {
public:
    // The handle is both the watched object and the parent, so the watcher is deleted together
    // with it.
    SplitterDragWatch(QWidget* handle, std::function<void(bool)> onDrag)
        : QObject(handle), FOnDrag(std::move(onDrag))
    {
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            FOnDrag(true);
        else if (event->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            FOnDrag(false);
        // The event is passed on, or the splitter would not see its own drag.
        return false;
    }

private:
    std::function<void(bool)> FOnDrag;
};

QToolButton* paneButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedWidth(26);
    return b;
}

// A page button shows its page's picture, its name in the hint.
QToolButton* pageButton(QWidget* parent, const char* name, const QIcon& icon, const QString& hint)
{
    QToolButton* b = paneButton(parent, name, QString(), hint);
    b->setIcon(icon);
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The button shows no text, so assistive tools take its name from here.
    b->setAccessibleName(hint);
    return b;
}

// A gold star, the favourites' page.
QIcon starIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF star;
    // Ten corners in steps of 36 degrees, starting at the top: even ones lie 7.2 from the centre,
    // odd ones 3.0. Corner 0 is at (8, 1.2) and corner 5, an inner one, at (8, 11.4).
    for (int k = 0; k < 10; ++k) {
        const double r = k % 2 ? 3.0 : 7.2, a = -M_PI / 2 + k * M_PI / 5;
        star << QPointF(8 + r * std::cos(a), 8.4 + r * std::sin(a));
    }
    p.setPen(QPen(QColor(170, 120, 0), 1));
    p.setBrush(QColor(250, 200, 30));
    p.drawPolygon(star);
    return QIcon(pm);
}

QTreeWidget* fileTree(QWidget* page, const char* name)
{
    auto* tree = new QTreeWidget(page);
    tree->setObjectName(QLatin1String(name));
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    // Editing starts with the edit key or through RenameFile1Click, which leaves the double click
    // free for opening the file.
    tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    tree->setDragEnabled(true);
    // Items can be dragged out of the tree, but nothing can be dropped into it.
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Long folder paths widen the column and the tree scrolls sideways.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The page must already have a layout, which page() gives it.
    page->layout()->addWidget(tree);
    return tree;
}

QWidget* page(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    return w;
}

// Holds the name under which the file was listed or last renamed. The itemChanged handler compares
// the text with it to recognise a rename, so the role must not coincide with ImageIndexRole.
constexpr int OldNameRole = Qt::UserRole + 7;
} // namespace

// The order of the steps matters: pages, trees and monitors have to exist before SelectSidePage
// near the end, which may fill a tree and in doing so switches the monitors off and on.
TSidePane::TSidePane(TfrmSQLEditor* editor) : QWidget(editor->pnlBase->parentWidget()), Editor(editor)
{
    setObjectName(QStringLiteral("pnlTeloWindow"));
    // The pane stands right of the editor, with the splitter VSplitter1 between them.
    auto* rootLayout = static_cast<QBoxLayout*>(editor->pnlBase->parentWidget()->layout());
    // Read before pnlBase leaves the layout, so that the splitter lands in the same place.
    const int at = rootLayout->indexOf(editor->pnlBase);
    VSplitter1 = new QSplitter(Qt::Horizontal, editor->pnlBase->parentWidget());
    VSplitter1->setObjectName(QStringLiteral("VSplitter1"));
    VSplitter1->setChildrenCollapsible(false);
    rootLayout->removeWidget(editor->pnlBase);
    VSplitter1->addWidget(editor->pnlBase);
    VSplitter1->addWidget(this);
    // With these factors a resize of the window goes to the editor, and the pane keeps its width.
    VSplitter1->setStretchFactor(0, 1);
    VSplitter1->setStretchFactor(1, 0);
    rootLayout->insertWidget(at, VSplitter1, 1);
    connect(VSplitter1, &QSplitter::splitterMoved, this, [this] { VSplitter1Moved(); });
    // While the splitter is dragged the pane may grow to the window's width - 100.
    new SplitterDragWatch(VSplitter1->handle(1), [this](bool dragging) {
        // A window 800 wide lets the pane grow to 700. The lower bound of 30 is the width of the
        // button strip, and QWIDGETSIZE_MAX lifts the limit again after the drag.
        setMaximumWidth(dragging ? std::max(30, Editor->width() - 100) : QWIDGETSIZE_MAX);
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("pnlTeloButtons"));
    strip->setFixedWidth(30);
    auto* stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(2, 2, 2, 2);
    stripLayout->setSpacing(2);
    layout->addWidget(strip);
    btnShowTeloWindow = paneButton(strip, "btnShowTeloWindow", QStringLiteral("◀"), QString());
    btnCloseTeloWindow = paneButton(strip, "btnCloseTeloWindow", QStringLiteral("▶"), QString());
    btnExplorer = pageButton(strip, "btnExplorer", sidePaneIcon(siOpenFolder),
                             QStringLiteral("ＳＱＬエクスプローラ"));
    btnFavorites = pageButton(strip, "btnFavorites", starIcon(), QStringLiteral("お気に入り"));
    btnObjectView =
        pageButton(strip, "btnObjectView", sidePaneIcon(0), QStringLiteral("オブジェクト・ビュー"));
    btnTemplate = pageButton(strip, "btnTemplate", style()->standardIcon(QStyle::SP_FileDialogInfoView),
                             QStringLiteral("ＳＱＬガイド"));
    PageButtons = new QButtonGroup(this);
    PageButtons->setExclusive(true);
    // Page numbers run from 1 in the order of the page buttons. The pages must enter pcTeloWindow
    // in the same order, because SelectSidePage shows index page - 1.
    int tag = 1;
    for (QToolButton* b : {btnShowTeloWindow, btnCloseTeloWindow})
        stripLayout->addWidget(b);
    stripLayout->addSpacing(8);
    for (QToolButton* b : {btnExplorer, btnFavorites, btnObjectView, btnTemplate}) {
        b->setCheckable(true);
        b->setProperty("Tag", tag);
        PageButtons->addButton(b, tag);
        stripLayout->addWidget(b);
        // Each lambda needs its own copy, as tag goes on counting.
        const int t = tag++;
        connect(b, &QToolButton::clicked, this, [this, t] { btnPageClick(t); });
    }
    stripLayout->addStretch();

    auto* contents = new QWidget(this);
    contents->setObjectName(QStringLiteral("pnlTeloContents"));
    auto* contentsLayout = new QVBoxLayout(contents);
    contentsLayout->setContentsMargins(0, 2, 2, 2);
    contentsLayout->setSpacing(2);
    layout->addWidget(contents, 1);
    lblTeloTitle = new QLabel(QStringLiteral("テーロ・ウィンドウ"), contents);
    lblTeloTitle->setObjectName(QStringLiteral("lblTeloTitle"));
    lblTeloTitle->setStyleSheet(QStringLiteral("background:#2a5ea8;color:white;padding:2px;"));
    contentsLayout->addWidget(lblTeloTitle);
    pcTeloWindow = new QStackedWidget(contents);
    pcTeloWindow->setObjectName(QStringLiteral("pcTeloWindow"));
    contentsLayout->addWidget(pcTeloWindow, 1);
    tabExplorer = page(pcTeloWindow, "tabExplorer");
    tabFavorites = page(pcTeloWindow, "tabFavorites");
    SQLExplorer = fileTree(tabExplorer, "SQLExplorer");
    Favorites = fileTree(tabFavorites, "Favorites");
    tabObjectView = new TObjectViewPage(editor, pcTeloWindow);
    tabSQLGuide = new TSqlGuidePage(editor, pcTeloWindow);
    for (QWidget* w : {tabExplorer, tabFavorites, static_cast<QWidget*>(tabObjectView),
                       static_cast<QWidget*>(tabSQLGuide)})
        pcTeloWindow->addWidget(w);

    ExplorerPopup = new QMenu(this);
    ExplorerPopup->setObjectName(QStringLiteral("ExplorerPopup"));
    const auto item = [this](const char* name, const QString& text, void (TSidePane::*handler)()) {
        QAction* a = ExplorerPopup->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    RunSQL1 = item("RunSQL1", QStringLiteral("SQLの実行"), &TSidePane::RunSQL1Click);
    StartExplorer1 = item("StartExplorer1", QStringLiteral("ファイル・マネージャで開く(&E)"),
                          &TSidePane::StartExplorer1Click);
    ChangeRoot1 =
        item("ChangeRoot1", QStringLiteral("ルートフォルダの変更(&C)..."), &TSidePane::ChangeRoot1Click);
    AddFavorites1 =
        item("AddFavorites1", QStringLiteral("お気に入りに追加(&A)..."), &TSidePane::AddFavorites1Click);
    Refresh1 = item("Refresh1", QStringLiteral("最新の情報に更新(&R)"), &TSidePane::Refresh1Click);
    DeleteFile1 = item("DeleteFile1", QStringLiteral("削除(&D)"), &TSidePane::DeleteFile1Click);
    RenameFile1 = item("RenameFile1", QStringLiteral("名前の変更(&M)"), &TSidePane::RenameFile1Click);

    for (QTreeWidget* tree : {SQLExplorer, Favorites}) {
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem* it) { TreeDblClick(it); });
        // A folder node carries 0 while closed and 1 while open, along with the matching icon.
        // IsFileNode looks for 2, so folders stay outside the file commands.
        connect(tree, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* it) {
            it->setIcon(0, sidePaneIcon(siOpenFolder));
            it->setData(0, zelvar::shell::ImageIndexRole, 1);
        });
        connect(tree, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* it) {
            it->setIcon(0, sidePaneIcon(siClosedFolder));
            it->setData(0, zelvar::shell::ImageIndexRole, 0);
        });
        connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int) {
            // itemChanged also fires for icons and data roles, not just for typed text. FEditing
            // mutes it while the pane itself changes nodes, and the comparison with the stored
            // name filters out the rest.
            if (FEditing || !IsFileNode(it)) return;
            const QString old = it->data(0, OldNameRole).toString();
            if (it->text(0) != old) TreeEdited(it, old, it->text(0));
        });
        connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& pos) {
            // The commands are shown or hidden before the menu opens, so its size already fits
            // them. The position arrives in coordinates of the viewport, not of the tree.
            ExplorerPopupPopup();
            ExplorerPopup->popup(tree->viewport()->mapToGlobal(pos));
        });
    }

    FolderMonitor1 = new TDirMonitor(this);
    FolderMonitor2 = new TDirMonitor(this);
    for (TDirMonitor* m : {FolderMonitor1, FolderMonitor2}) {
        m->SetFilter(dmfFileName | dmfAttributes | dmfSize | dmfLastWrite);
        m->SetIncludeSubDir(false);
        m->SetInterval(500);
    }
    // A tree that has not been filled yet is left alone here, since SelectSidePage reads the
    // folder when its page is first chosen.
    FolderMonitor1->OnChange = [this](QObject*) {
        if (Filled[0]) FillFileTree(SQLExplorer);
    };
    FolderMonitor2->OnChange = [this](QObject*) {
        if (Filled[1]) FillFileTree(Favorites);
    };
    // The editor shares the monitors, but the pane owns them as their Qt parent.
    Editor->FolderMonitor1 = FolderMonitor1;
    Editor->FolderMonitor2 = FolderMonitor2;
    FileOperator = new TFileOperator(this);
    FileOperator->Options = fofAllowUndo | fofFilesOnly;
    FolderDialog = new TFolderDialog(this);

    // The shortcuts belong to the editor window and not to the pane, so they work wherever the
    // focus is inside that window. Their context keeps them from firing in other windows.
    auto* keys = new QAction(Editor);
    keys->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_2));
    keys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(keys, &QAction::triggered, this, [this] { ShiftCtrl2(); });
    Editor->addAction(keys);
    keys = new QAction(Editor);
    keys->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_3));
    keys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(keys, &QAction::triggered, this, [this] { ShiftCtrl3(); });
    Editor->addAction(keys);

    // The pane's start: collapsed on the page of the settings.
    ExplorerRoot = OptSqlFolder;
    // An empty setting leaves the editor's LastFolder as it is.
    Editor->LastFolder = OptSqlFolder.isEmpty() ? Editor->LastFolder : OptSqlFolder;
    // The state of the pane is kept in the Tag of both buttons. btnShowTeloWindowClick reads the
    // one and btnCloseTeloWindowClick the other, so the two must be set together.
    btnShowTeloWindow->setProperty("Tag", psCollapsed);
    btnCloseTeloWindow->setProperty("Tag", psCollapsed);
    btnShowTeloWindow->setToolTip(
        QStringLiteral("テーロ・ウィンドウを\r\nフリーサイズにします\r\nShift+Ctrl+3"));
    btnCloseTeloWindow->setToolTip(QStringLiteral("テーロ・ウィンドウを\r\n最小化します\r\nShift+Ctrl+3"));
    connect(btnShowTeloWindow, &QToolButton::clicked, this, [this] { btnShowTeloWindowClick(); });
    connect(btnCloseTeloWindow, &QToolButton::clicked, this, [this] { btnCloseTeloWindowClick(); });
    for (QTreeWidget* list : {static_cast<QTreeWidget*>(tabObjectView->ObjectListView),
                              static_cast<QTreeWidget*>(tabObjectView->ColumnListView),
                              static_cast<QTreeWidget*>(tabSQLGuide->lvGuide)})
        list->setAlternatingRowColors(OptShowGridLines);
    // The folders are set while the monitors are still off. They start when
    // SetSidePaneContentsVisible first shows the contents.
    FolderMonitor1->SetDirectory(ExplorerRoot);
    FolderMonitor2->SetDirectory(OptFavoritesFolder);
    // A stored page outside 1 to 4 falls back to page 1.
    const int startPage = (OptTeloPage >= 1 && OptTeloPage <= 4) ? OptTeloPage : 1;
    SelectSidePage(startPage);
    if (QAbstractButton* b = PageButtons->button(startPage)) b->setChecked(true);
    // The contents are hidden before the width shrinks to 30, which leaves room for the button
    // strip alone.
    SetSidePaneContentsVisible(false);
    setWidth(30);
}

// The child widgets still exist while this body runs, as QWidget deletes them afterwards, so their
// column widths can be read here. applyColumnWidths uses the same four settings.
TSidePane::~TSidePane()
{
    OptColumnWidth1 = tabObjectView->ObjectListView->columnWidth(0);
    OptColumnWidth2 = tabObjectView->ColumnListView->columnWidth(0);
    OptColumnWidth4 = tabObjectView->ColumnListView->columnWidth(1);
    OptColumnWidth3 = tabSQLGuide->lvGuide->columnWidth(0);
}

// The state does not tell whether the pane is open: closing a widened pane leaves psNormal behind.
// FContentsVisible answers that question.
int TSidePane::PaneState() const
{
    return btnShowTeloWindow->property("Tag").toInt();
}

// Changes the current width but not OptTeloWindowWidth, so collapsing and widening do not
// overwrite the width to which the normal state returns.
void TSidePane::setWidth(int width)
{
    FWidth = width;
    const int total = std::max(VSplitter1->width(), Editor->width());
    VSplitter1->setSizes({std::max(0, total - width), width});
    // At 30 the lists are out of sight, so their column widths wait until the pane opens.
    if (width > 30) applyColumnWidths();
}

// A setting of 0 or less leaves its column at the present width.
void TSidePane::applyColumnWidths()
{
    if (OptColumnWidth1 > 0) tabObjectView->ObjectListView->setColumnWidth(0, OptColumnWidth1);
    if (OptColumnWidth2 > 0) tabObjectView->ColumnListView->setColumnWidth(0, OptColumnWidth2);
    if (OptColumnWidth4 > 0) tabObjectView->ColumnListView->setColumnWidth(1, OptColumnWidth4);
    if (OptColumnWidth3 > 0) tabSQLGuide->lvGuide->setColumnWidth(0, OptColumnWidth3);
}

// Each page is filled when it is first chosen. The object page is filled again while OwnerRefill
// is set, and the guide page goes by its own CategoriesLoaded instead of Filled. A number outside
// 1 to 4 changes nothing.
void TSidePane::SelectSidePage(int page)
{
    if (page < 1 || page > 4) return;
    if (page == 1 && !Filled[0]) FillFileTree(SQLExplorer);
    if (page == 2 && !Filled[1]) FillFileTree(Favorites);
    if (page == 3 && (!Filled[2] || tabObjectView->OwnerRefill)) {
        Filled[2] = true;
        tabObjectView->FillOwnerCombo();
    }
    if (page == 4 && !tabSQLGuide->CategoriesLoaded) {
        Filled[3] = true;
        tabSQLGuide->LoadGuideCategories();
    }
    // PageFolder and PageTree go by this number, and through them the file commands of the menu.
    CurrentPage = page;
    pcTeloWindow->setCurrentIndex(page - 1);
}

void TSidePane::btnPageClick(int tag)
{
    // A page button also opens a collapsed pane. The test is needed because the same call on an
    // open pane would switch between normal and widened.
    if (!FContentsVisible) btnShowTeloWindowClick();
    tabObjectView->cmbOwner->setCurrentIndex(tabObjectView->OwnerIndex);
    SelectSidePage(tag);
    if (QAbstractButton* b = PageButtons->button(tag)) b->setChecked(true);
}

// Steps from collapsed to normal, from normal to widened and from widened back to normal. The step
// goes by the stored state and not by visibility, so a pane that was closed while widened, and so
// stored as psNormal, opens widened again with one click.
void TSidePane::btnShowTeloWindowClick()
{
    const int state = PaneState();
    int next = psNormal;
    if (state == psCollapsed) {
        setWidth(OptTeloWindowWidth);
        btnShowTeloWindow->setToolTip(showHintNormal);
    } else if (state == psNormal) {
        next = psWidened;
        // Leaves 100 for the editor, the same limit that applies to a drag of the splitter.
        setWidth(std::max(30, Editor->width() - 100));
        btnShowTeloWindow->setToolTip(showHintWiden);
    } else {
        setWidth(OptTeloWindowWidth);
        btnShowTeloWindow->setToolTip(showHintNormal);
    }
    btnShowTeloWindow->setProperty("Tag", next);
    btnCloseTeloWindow->setProperty("Tag", next);
    btnShowTeloWindow->setText(next == psWidened ? QStringLiteral("▶") : QStringLiteral("◀"));
    SetSidePaneContentsVisible(true);
    if (VSplitter1->handle(1)) VSplitter1->handle(1)->show();
    SetSidePaneComboWidths();
}

// Stores the state one step below the present one, so that the next click on the show button steps
// back up to it. A normal pane is stored as psCollapsed and reopens normal, a widened one is
// stored as psNormal and reopens widened.
void TSidePane::btnCloseTeloWindowClick()
{
    if (VSplitter1->handle(1)) VSplitter1->handle(1)->hide();
    const int state = btnCloseTeloWindow->property("Tag").toInt();
    if (!FContentsVisible) return;
    if (state == psNormal) {
        btnShowTeloWindow->setProperty("Tag", psCollapsed);
        btnCloseTeloWindow->setProperty("Tag", psCollapsed);
        btnShowTeloWindow->setToolTip(
            QStringLiteral("テーロ・ウィンドウを\r\nフリーサイズにします\r\nShift+Ctrl+3"));
    } else if (state == psWidened) {
        btnShowTeloWindow->setProperty("Tag", psNormal);
        btnCloseTeloWindow->setProperty("Tag", psNormal);
        btnShowTeloWindow->setToolTip(QStringLiteral("テーロ・ウィンドウを\r\n最大化します\r\nShift+Ctrl+3"));
    } else {
        return;
    }
    btnShowTeloWindow->setText(QStringLiteral("◀"));
    SetSidePaneContentsVisible(false);
    setWidth(30);
}

// Switches an open pane between normal and widened. A collapsed pane is left to ShiftCtrl3.
void TSidePane::ShiftCtrl2()
{
    if (FContentsVisible) btnShowTeloWindowClick();
}

void TSidePane::ShiftCtrl3()
{
    if (FContentsVisible)
        btnCloseTeloWindowClick();
    else
        btnShowTeloWindowClick();
}

void TSidePane::SetSidePaneContentsVisible(bool visible)
{
    // Worked out before the flag is overwritten, so the trees are reread only on a real change
    // from hidden to shown.
    const bool opening = visible && !FContentsVisible;
    FContentsVisible = visible;
    // The widget is looked up by its object name, so the name given in the constructor must stay
    // the same, or the result would be null.
    findChild<QWidget*>(QStringLiteral("pnlTeloContents"))->setVisible(visible);
    btnCloseTeloWindow->setVisible(visible);
    // The monitors run only while the contents are visible. They are switched on before the trees
    // are read again, because FillFileTree restores the state that it finds.
    FolderMonitor1->SetActive(visible);
    FolderMonitor2->SetActive(visible);
    // The monitors saw nothing while the pane was collapsed: the trees filled before
    // are read again, so that they show the folders as they are now.
    if (opening) {
        if (Filled[0]) FillFileTree(SQLExplorer);
        if (Filled[1]) FillFileTree(Favorites);
    }
}

void TSidePane::SetSidePaneComboWidths()
{
    // The combo boxes share the page's width through their layouts.
    pcTeloWindow->updateGeometry();
}

// Runs for a drag of the handle and not for setSizes, which does not send splitterMoved. The width
// reached becomes the one with which the normal state opens.
void TSidePane::VSplitter1Moved()
{
    const QList<int> sizes = VSplitter1->sizes();
    if (sizes.size() < 2 || !FContentsVisible) return;
    FWidth = sizes[1];
    OptTeloWindowWidth = sizes[1];
    SetSidePaneComboWidths();
}

// --- file trees -----------------------------------------------------------------------------

void TSidePane::FillFileTree(QTreeWidget* tree)
{
    // The tree is rebuilt from the folder and its old nodes are deleted, so no pointer to a node
    // may be kept across this call. The folder follows from the tree and not from the current
    // page, as either tree may be refilled in the background.
    const bool explorer = tree == SQLExplorer;
    const QString folder = explorer ? ExplorerRoot : OptFavoritesFolder;
    Filled[explorer ? 0 : 1] = true;
    // Both states are saved and put back rather than simply switched on at the end:
    // ChangeRoot1Click calls this with the monitors off, and they have to stay off while its work
    // goes on.
    const bool active1 = FolderMonitor1->Active();
    const bool active2 = FolderMonitor2->Active();
    FolderMonitor1->SetActive(false);
    FolderMonitor2->SetActive(false);
    QStringList files;
    ListFiles(IncludeBackslash(folder) + QStringLiteral("*.") + OptSqlFileExt, faAnyFile & ~faDirectory,
              files);
    // Without this flag, setting ImageIndexRole to 2 below would reach the itemChanged handler
    // while OldNameRole is still empty, and the new node would be taken for a renamed file.
    FEditing = true;
    tree->setUpdatesEnabled(false);
    tree->clear();
    auto* root = new QTreeWidgetItem({explorer ? folder : QStringLiteral("お気に入り")});
    root->setIcon(0, sidePaneIcon(siClosedFolder));
    root->setData(0, zelvar::shell::ImageIndexRole, 0);
    tree->addTopLevelItem(root);
    for (const QString& file : std::as_const(files)) {
        auto* node = new QTreeWidgetItem(root, {file});
        node->setIcon(0, sidePaneIcon(siFile));
        node->setData(0, zelvar::shell::ImageIndexRole, 2);
        node->setData(0, OldNameRole, file);
        // Only file nodes become editable, so the root cannot be renamed in place.
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    }
    // Expanding fires the itemExpanded handler, which replaces the closed folder icon set above by
    // the open one.
    root->setExpanded(true);
    tree->setCurrentItem(root);
    tree->setUpdatesEnabled(true);
    FEditing = false;
    // Each monitor returns to the state it had on entry.
    FolderMonitor1->SetActive(active1);
    FolderMonitor2->SetActive(active2);
}

// Every page but the favourites counts as the explorer. PageTree uses the same test, so folder and
// tree belong together.
QString TSidePane::PageFolder() const
{
    return CurrentPage == 2 ? OptFavoritesFolder : ExplorerRoot;
}

QTreeWidget* TSidePane::PageTree() const
{
    return CurrentPage == 2 ? Favorites : SQLExplorer;
}

// A null item gives false, so handlers can pass currentItem() without a test of their own.
bool TSidePane::IsFileNode(const QTreeWidgetItem* item)
{
    return item && item->data(0, zelvar::shell::ImageIndexRole).toInt() == 2;
}

void TSidePane::TreeDblClick(QTreeWidgetItem* item)
{
    if (!IsFileNode(item)) return;
    // The folder comes from the current page, so the item has to belong to the tree of that page.
    Editor->OpenSqlFile(IncludeBackslash(PageFolder()) + item->text(0));
}

void TSidePane::ExplorerPopupPopup()
{
    // All commands start hidden, so each branch names only those that fit: open and run, delete
    // and rename for a file, the folder commands for the root. On other pages, or without a
    // current node, none is shown.
    for (QAction* a : ExplorerPopup->actions())
        a->setVisible(false);
    if (CurrentPage != 1 && CurrentPage != 2) return;
    QTreeWidgetItem* item = PageTree()->currentItem();
    if (!item) return;
    if (IsFileNode(item)) {
        RunSQL1->setVisible(true);
        DeleteFile1->setVisible(true);
        RenameFile1->setVisible(true);
        return;
    }
    StartExplorer1->setVisible(true);
    Refresh1->setVisible(true);
    ChangeRoot1->setVisible(CurrentPage == 1);
    // Adding a favourite needs text in the editor and ResultCurrent set, which SetSQLText clears.
    AddFavorites1->setVisible(CurrentPage == 2 && Editor->SQLText->length() > 0 && Editor->ResultCurrent);
}

void TSidePane::RunSQL1Click()
{
    QTreeWidgetItem* item = PageTree()->currentItem();
    if (!IsFileNode(item)) return;
    // The file has to be opened first, as QueryGoExecute takes no file name and works with what
    // the editor holds.
    TreeDblClick(item);
    Editor->QueryGoExecute();
}

void TSidePane::StartExplorer1Click()
{
    const QString folder = PageFolder();
    // An opener set through setFolderOpener takes precedence over the file manager of the system.
    if (folderOpener())
        folderOpener()(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void TSidePane::ChangeRoot1Click()
{
    // Both monitors rest while the dialog is open and the root changes. FillFileTree finds them
    // off and leaves them off, and the end of this method restores them, also after a cancelled
    // dialog.
    const bool active1 = FolderMonitor1->Active();
    const bool active2 = FolderMonitor2->Active();
    FolderMonitor1->SetActive(false);
    FolderMonitor2->SetActive(false);
    FolderDialog->InitialDir = ExplorerRoot;
    FolderDialog->Title = QStringLiteral("フォルダを指定して下さい。");
    if (FolderDialog->Execute()) {
        // The new root holds for this pane only, as OptSqlFolder is not written. The monitor gets
        // the folder as well, or it would go on reporting changes of the old one.
        ExplorerRoot = FolderDialog->FolderName();
        FolderMonitor1->SetDirectory(ExplorerRoot);
        FillFileTree(SQLExplorer);
    }
    FolderMonitor1->SetActive(active1);
    FolderMonitor2->SetActive(active2);
}

void TSidePane::AddFavorites1Click()
{
    // The dialog receives a copy of the text as lines. Its result is not used here, and changes in
    // the favourites folder reach the tree through FolderMonitor2.
    TfrmSetupFavorite dialog(nullptr, zelvar::platform::splitTextLines(Editor->ActiveEditor()->text()));
    runSideDialog(&dialog);
}

void TSidePane::Refresh1Click()
{
    FillFileTree(PageTree());
}

void TSidePane::DeleteFile1Click()
{
    QTreeWidgetItem* item = PageTree()->currentItem();
    if (!IsFileNode(item)) return;
    FileOperator->Operation = foDelete;
    FileOperator->Options = fofAllowUndo | fofFilesOnly;
    FileOperator->FromFiles = IncludeBackslash(PageFolder()) + item->text(0);
    // FileOperator is shared with TreeEdited, which leaves the target of a rename in this field.
    FileOperator->ToFiles.clear();
    // The node is not removed here. The folder monitor reports the change, and its handler reads
    // the tree again.
    FileOperator->Execute();
}

void TSidePane::RenameFile1Click()
{
    QTreeWidgetItem* item = PageTree()->currentItem();
    // This only starts the edit in place. Its end arrives as itemChanged, which calls TreeEdited.
    if (IsFileNode(item)) PageTree()->editItem(item, 0);
}

// The node already shows the new text at this point, so every way of failing has to bring the old
// name back.
void TSidePane::TreeEdited(QTreeWidgetItem* item, const QString& oldText, const QString& newText)
{
    if (newText == oldText) return;
    QTreeWidget* tree = item->treeWidget();
    // The folder is chosen by the item's own tree and not by CurrentPage, so the path stays right
    // whichever page is in front.
    const QString folder = IncludeBackslash(tree == Favorites ? OptFavoritesFolder : ExplorerRoot);
    const QString target = folder + newText;
    // With an empty name the target would be the folder itself. Both cases are refused before the
    // file operation starts.
    if (newText.isEmpty() || QFileInfo::exists(target)) {
        ShowMsg(QStringLiteral("｢%1｣ の名前を変更できません。指定されたファイル名は既に存在します。"
                               "別の名前を指定して下さい。")
                    .arg(newText),
                1);
        // The tree is rebuilt after this edit has ended.
        QMetaObject::invokeMethod(
            this, [this, tree] { FillFileTree(tree); }, Qt::QueuedConnection);
        return;
    }
    FileOperator->Operation = foRename;
    FileOperator->Options = fofAllowUndo | fofFilesOnly;
    FileOperator->FromFiles = folder + oldText;
    FileOperator->ToFiles = target;
    FileOperator->Execute();
    // Success is judged by whether the target exists afterwards. The role and the text are changed
    // under FEditing, because either change would otherwise come back through itemChanged as
    // another rename.
    FEditing = true;
    item->setData(0, OldNameRole, QFileInfo::exists(target) ? newText : oldText);
    if (!QFileInfo::exists(target)) item->setText(0, oldText);
    FEditing = false;
}

// --- editor operations served by the pane ---------------------------------------------------

void TfrmSQLEditor::OpenSqlFile(const QString& fileName)
{
    // isFile is false for a missing path and for a folder. Both end in the message, and text and
    // file name of the editor stay as they are.
    if (QFileInfo(fileName).isFile()) {
        if (IsSplit()) UnsplitEditor();
        zelvar::platform::TextEncoding encoding;
        LoadEditorFile(fileName, &encoding);
        FileEncoding = encoding;
        AddToFileHistory(fileName);
        FileName = fileName;
        if (frmMain) frmMain->RenameTaskBarItem(this, ExtractFileBaseName(fileName));
        setWindowTitle(QStringLiteral("%1 : SQLエディタ").arg(fileName));
        LastFolder = QFileInfo(fileName).absolutePath();
    } else {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(fileName), 2);
    }
    UpdateCommandStates();
}

void TfrmSQLEditor::SetSQLText(const QString& text)
{
    // Clearing this flag also takes the command for adding a favourite out of the folder menu, as
    // ExplorerPopupPopup shows it only while the flag is set.
    ResultCurrent = false;
    SQLText->setText(text);
    // Set after setText, so that the new text counts as a change that has not been saved.
    SQLText->setModified(true);
    SQLText->update();
    UpdateCommandStates();
}

void TfrmSQLEditor::ApplySettings()
{
    // The main window, the second view, the result frame and the side pane may each be absent, so
    // each has its own test.
    if (frmMain && frmMain->EditorProp) {
        frmMain->EditorProp->AssignTo(SQLText);
        if (SecondView()) frmMain->EditorProp->AssignTo(SecondView());
    }
    if (ResultFrame) {
        ResultFrame->SetFitToTitles(OptSizeColToHeader);
        // The further grid settings are applied only while the data sheet page is in front.
        if (PageResult->currentWidget() == tabResultDataSheet) TDBGridFrame::ApplyGridSettings(ResultFrame);
    }
    // Both buttons show the same setting from opposite sides, so one is checked and the other is
    // not.
    btnData->setChecked(!OptSizeColToHeader);
    btnHeader->setChecked(OptSizeColToHeader);
    if (pnlTeloWindow) pnlTeloWindow->tabSQLGuide->ApplyGuideSettings();
}

// Replaces the selection, if there is one, and sets the name off with blanks where its neighbours
// are not blanks. With the caret right behind SELECT, EMP goes in with a blank on both sides; if a
// blank already stands before the caret, only the one behind is added.
void TfrmSQLEditor::InsertNameAtCaret(const QString& text)
{
    TEditorEx* view = ActiveEditor();
    if (view->hasSelectedText()) view->removeSelectedText();
    QString insert = text;
    // Read after the selection has been removed, since that moves the caret and shortens the text.
    // Both values count bytes, not characters.
    const long pos = view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long length = view->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (length > 0) {
        // Looks at a single byte, which is enough to find a blank in UTF-8, where no byte of a
        // multibyte character has that value.
        const auto charAt = [view](long p) {
            return static_cast<char>(view->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, p));
        };
        if (pos > 0 && charAt(pos - 1) != ' ') insert.prepend(QLatin1Char(' '));
        // At the end of the text there is no next character to look at, so the blank is always
        // added there.
        if (pos >= length || charAt(pos) != ' ') insert.append(QLatin1Char(' '));
    } else {
        insert.append(QLatin1Char(' '));
    }
    // The bytes have to be in the encoding of the document, and the caret moves on by their
    // number: three kana advance it by 9 in UTF-8.
    const QByteArray bytes = view->isUtf8() ? insert.toUtf8() : insert.toLocal8Bit();
    view->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, pos, bytes.constData());
    view->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(pos + bytes.size()));
    view->setFocus();
    UpdateCommandStates();
}
