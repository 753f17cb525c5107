// The bookmark bar: a list view with its splitter, docked at one edge of the main
// window in a panel of its own, filled from the logon user's bookmark file.
#include "BookmarkBar.h"
#include "Main.h"
#include "WindowOpeners.h"

#include "components/ListViewEx.h"
#include "components/WinSplit.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/Lookups.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "core/StrUtils.h"
#include "platform/TextFiles.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <tuple>

namespace zelvar::shell {

// Returns the stored function by reference so that it can be assigned from outside. It starts
// empty, and SetBookmarkItem then leaves items without an icon; items filled before the assignment
// do not get one afterwards.
std::function<QIcon(int image)>& bookmarkImages()
{
    static std::function<QIcon(int)> images;
    return images;
}

namespace {

// The order must match the header labels set in CreateBookmarkBar. The bookmark file has another
// order: owner, name, type, comment.
enum Column { colName, colOwner, colType, colComment };

// The object browser's list: its report and icon views sit in the stack "lvObject".
bool isObjectList(const QObject* source)
{
    // The source is null when the drag comes from another application. Both the stack and a view
    // directly inside it are accepted, since either may be reported as the source.
    if (!source) return false;
    if (source->objectName() == QLatin1String("lvObject")) return true;
    return source->parent() && source->parent()->objectName() == QLatin1String("lvObject");
}

// The item view a drag came from (the view itself or the stack holding it).
QAbstractItemView* itemViewOf(QObject* source)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(source)) return view;
    if (auto* stack = qobject_cast<QStackedWidget*>(source))
        return qobject_cast<QAbstractItemView*>(stack->currentWidget());
    return nullptr;
}

// Position codes are 0 top, 1 bottom, 2 left and 3 right, the same numbers as the tags of the
// position menu. Other values fall back to the top.
Qt::ToolBarArea areaOf(int position)
{
    switch (position) {
    case 1:
        return Qt::BottomToolBarArea;
    case 2:
        return Qt::LeftToolBarArea;
    case 3:
        return Qt::RightToolBarArea;
    default:
        return Qt::TopToolBarArea;
    }
}

TAlign alignOf(int position)
{
    // Indexed by the position code, so the order of the entries matters. The clamp turns 7 into 3,
    // where areaOf would choose the top; DockBookmarkBar clamps beforehand, so the two agree
    // there.
    static const TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
    return aligns[std::clamp(position, 0, 3)];
}

// True for the left and right edges, where the stored width is the bar's thickness; at the top and
// bottom it is the stored height.
bool sideways(int position)
{
    return position == 2 || position == 3;
}

// Passes the events of the bar's views to the main window's handlers.
class BookmarkEvents : public QObject {
public:
    // The view is the parent, so the filter is destroyed together with the view it points to.
    BookmarkEvents(TfrmMain* form, QAbstractItemView* view) : QObject(view), form_(form), view_(view) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The drag-enter and drag-move events both derive from QDropEvent, so one cast serves
            // the two cases.
            auto* drag = static_cast<QDropEvent*>(event);
            // Any list view may drag here; only the object list's drops add anything.
            if (qobject_cast<QAbstractItemView*>(drag->source()) && drag->source() != view_) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                // Reached for drags from another application, from something that is not an item
                // view, or from this view itself.
                drag->ignore();
            }
            // Reporting the event as handled keeps the view's own drag code from deciding again.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            form_->AddDroppedBookmarks(drop->source(), drop->position().toPoint());
            // Copy is forced because after a move the source view would remove the dragged items
            // from its own list.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        case QEvent::MouseMove:
            form_->BookmarkMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Mouse moves and leaves are only observed: returning false lets the view go on with
            // its own hover and selection work.
            return false;
        case QEvent::Leave:
            form_->BookmarkMouseLeave();
            return false;
        case QEvent::ToolTip: {
            // The hint is the comment that the mouse move put on the view, or none.
            auto* help = static_cast<QHelpEvent*>(event);
            if (view_->toolTip().isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), view_->toolTip(), view_->viewport());
            // Handled here even without a text, so that the view does not show a tooltip of its
            // own for the item.
            return true;
        }
        case QEvent::MouseButtonDblClick:
            // A double click on empty space is left to the view. On an item it runs the same
            // command as the edit entry of the pop-up.
            if (view_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid()) {
                form_->bmEditObject1Click();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    TfrmMain* form_;
    QAbstractItemView* view_;
};

void hookView(TfrmMain* form, QAbstractItemView* view)
{
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::DropOnly);
    // Without tracking, move events arrive only while a button is held, and the comment under the
    // pointer would not be shown.
    view->setMouseTracking(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The viewport, not the view, receives the mouse and drag events, and their positions are
    // viewport coordinates as indexAt expects.
    view->viewport()->installEventFilter(new BookmarkEvents(form, view));
    // The menu pointer is read when the request comes, not now: on the first creation the views
    // are hooked up before BookmarkPopup exists.
    QObject::connect(view, &QWidget::customContextMenuRequested, form, [form, view](const QPoint& pos) {
        form->BookmarkPopup->popup(view->viewport()->mapToGlobal(pos));
    });
}

} // namespace
} // namespace zelvar::shell

using zelvar::shell::ImageIndexRole;

// --- Creation and docking -----------------------------------------------------------------

void TfrmMain::CreateBookmarkBar()
{
    // Does nothing when the option is off or the bar already exists, so a repeated call cannot
    // build a second panel.
    if (!OptShowBookmark || BookmarkPanel) return;
    BookmarkPanel = new QToolBar(this);
    BookmarkPanel->setObjectName(QStringLiteral("BookmarkPanel"));
    BookmarkPanel->hide();
    BookmarkPanel->setMovable(false);
    BookmarkPanel->setFloatable(false);
    // Keeps the panel out of the main window's own list of toolbars, where it could be hidden
    // without OptShowBookmark changing.
    BookmarkPanel->toggleViewAction()->setVisible(false);
    // Prevent, unlike a plain "no menu" policy, also stops a right click on the panel from being
    // passed up to the main window.
    BookmarkPanel->setContextMenuPolicy(Qt::PreventContextMenu);
    BookmarkPanel->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 0px; }"));
    BookmarkPanel->layout()->setContentsMargins(0, 0, 0, 0);

    auto* host = new QWidget(BookmarkPanel);
    host->setObjectName(QStringLiteral("pnlBookmark"));
    host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QBoxLayout(QBoxLayout::TopToBottom, host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    BookmarkView = new QStackedWidget(host);
    BookmarkView->setObjectName(QStringLiteral("BookmarkView"));
    BookmarkList = new TListViewEx(BookmarkView);
    BookmarkList->setObjectName(QStringLiteral("BookmarkList"));
    BookmarkList->setColumnCount(4);
    BookmarkList->setHeaderLabels({QStringLiteral("オブジェクト名"), QStringLiteral("所有者"),
                                   QStringLiteral("タイプ"), QStringLiteral("コメント")});
    BookmarkList->setColumnWidth(0, 175);
    BookmarkList->setColumnWidth(1, 100);
    BookmarkList->setColumnWidth(2, 100);
    BookmarkList->header()->setStretchLastSection(true);
    BookmarkList->setRootIsDecorated(false);
    BookmarkList->setUniformRowHeights(true);
    BookmarkIcons = new QListView(BookmarkView);
    BookmarkIcons->setObjectName(QStringLiteral("BookmarkIcons"));
    // Both views show one model and share one selection. Filling BookmarkList therefore fills the
    // icon view as well, and a change of style keeps the selection. The model must be set first,
    // because a selection model has to belong to the model of its view.
    BookmarkIcons->setModel(BookmarkList->model());
    BookmarkIcons->setSelectionModel(BookmarkList->selectionModel());
    BookmarkIcons->setViewMode(QListView::ListMode);
    BookmarkIcons->setFlow(QListView::TopToBottom);
    BookmarkIcons->setWrapping(true);
    BookmarkIcons->setResizeMode(QListView::Adjust);
    BookmarkIcons->setSpacing(1);
    BookmarkView->addWidget(BookmarkList);
    BookmarkView->addWidget(BookmarkIcons);
    zelvar::shell::hookView(this, BookmarkList);
    zelvar::shell::hookView(this, BookmarkIcons);

    BookmarkSplit = new TWinSplit(host);
    BookmarkSplit->setObjectName(QStringLiteral("BookmarkSplit"));
    BookmarkSplit->SetMinTargetSize(20);
    // Stores the size after the user has dragged the splitter; DockBookmarkBar reads these two
    // options the next time it lays the bar out.
    BookmarkSplit->OnEndSplit = [this](QObject*) {
        if (!BookmarkView) return;
        OptBookmarkHeight = BookmarkView->height();
        OptBookmarkWidth = BookmarkView->width();
        if (OptShowLogo) PlaceLogo();
    };

    // The menu belongs to the main window and outlives the bar. When the bar is created again this
    // block is skipped, and only the shortcut keys further down are attached to the new views.
    if (!BookmarkPopup) {
        BookmarkPopup = new QMenu(this);
        BookmarkPopup->setObjectName(QStringLiteral("BookmarkPopup"));
        // A null handler leaves the action unconnected. The position and style entries use this,
        // because their handlers need a tag and are connected separately.
        auto add = [this](QMenu* menu, const char* name, const QString& caption,
                          void (TfrmMain::*handler)()) {
            QAction* action = menu->addAction(caption);
            action->setObjectName(QString::fromLatin1(name));
            if (handler) connect(action, &QAction::triggered, this, handler);
            return action;
        };
        bmEditObject1 =
            add(BookmarkPopup, "bmEditObject1", QStringLiteral("編集(&E)..."), &TfrmMain::bmEditObject1Click);
        bmOpen1 =
            add(BookmarkPopup, "bmOpen1", QStringLiteral("データを開く(&O)..."), &TfrmMain::bmOpen1Click);
        bmProperty1 =
            add(BookmarkPopup, "bmProperty1", QStringLiteral("プロパティ(&R)"), &TfrmMain::bmProperty1Click);
        BookmarkPopup->addSeparator();
        bmSelectAll1 =
            add(BookmarkPopup, "bmSelectAll1", QStringLiteral("すべてを選択"), &TfrmMain::bmSelectAll1Click);
        bmSelectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
        bmDelBookmark1 = add(BookmarkPopup, "bmDelBookmark1", QStringLiteral("ブックマークの削除(&D)"),
                             &TfrmMain::bmDelBookmark1Click);
        bmDelBookmark1->setShortcut(QKeySequence(Qt::Key_Delete));
        bmAllDelete1 = add(BookmarkPopup, "bmAllDelete1", QStringLiteral("すべてのブックマークを削除(&A)"),
                           &TfrmMain::bmAllDelete1Click);
        BookmarkPopup->addSeparator();
        bmShowPos1 = BookmarkPopup->addMenu(QStringLiteral("表示位置(&P)"));
        bmShowPos1->setObjectName(QStringLiteral("bmShowPos1"));
        auto* positions = new QActionGroup(bmShowPos1);
        int tag = 0;
        // The running tag is the position code, so the order top, bottom, left, right must stay:
        // the third entry gets 2, which means left. The lambda captures the tag by value,
        // otherwise all four entries would use the final count.
        for (auto [member, name, caption] :
             {std::tuple{&TfrmMain::bmShowTop1, "bmShowTop1", QStringLiteral("上(&T)")},
              std::tuple{&TfrmMain::bmShowBottom1, "bmShowBottom1", QStringLiteral("下(&B)")},
              std::tuple{&TfrmMain::bmShowLeft1, "bmShowLeft1", QStringLiteral("左(&L)")},
              std::tuple{&TfrmMain::bmShowRight1, "bmShowRight1", QStringLiteral("右(&R)")}}) {
            QAction* action = add(bmShowPos1, name, caption, nullptr);
            action->setCheckable(true);
            action->setData(tag);
            positions->addAction(action);
            connect(action, &QAction::triggered, this, [this, tag] { bmShowTop1Click(tag); });
            this->*member = action;
            ++tag;
        }
        bmStyle1 = BookmarkPopup->addMenu(QStringLiteral("表示スタイル(&S)"));
        bmStyle1->setObjectName(QStringLiteral("bmStyle1"));
        auto* styles = new QActionGroup(bmStyle1);
        bmIcon1 = add(bmStyle1, "bmIcon1", QStringLiteral("アイコン表示(&I)"), nullptr);
        bmList1 = add(bmStyle1, "bmList1", QStringLiteral("リスト表示(&L)"), nullptr);
        tag = 0;
        // The tag is the value stored in OptBookmarkStyle: 0 for icons, 1 for the report list.
        for (QAction* action : {bmIcon1, bmList1}) {
            action->setCheckable(true);
            action->setData(tag);
            styles->addAction(action);
            connect(action, &QAction::triggered, this, [this, tag] { bmList1Click(tag); });
            ++tag;
        }
        BookmarkPopup->addSeparator();
        bmBookmarkOff1 = add(BookmarkPopup, "bmBookmarkOff1", QStringLiteral("非表示にする(&X)"),
                             &TfrmMain::bmBookmarkOff1Click);
        BookmarkPopup->addSeparator();
        bmHelp1 = add(BookmarkPopup, "bmHelp1", QStringLiteral("ヘルプ(&H)"), &TfrmMain::bmHelp1Click);
        bmHelp1->setShortcut(QKeySequence(Qt::Key_F1));
        connect(BookmarkPopup, &QMenu::aboutToShow, this, &TfrmMain::BookmarkPopupPopup);
        // Opening data and the properties open the table view and the property dialogs;
        // the edit item's window follows the selected items (set when the pop-up opens).
        zelvar::shell::bindCommandTargets(bmOpen1, {QStringLiteral("TfrmTableView")});
        zelvar::shell::bindCommandTargets(bmProperty1, zelvar::shell::propertyDialogClasses());
        zelvar::shell::bindCommandTargets(bmEditObject1, zelvar::shell::openerClassesOf({}));
    }
    // The keys of the pop-up work while a view of the bar has the focus.
    for (QAction* action : {bmSelectAll1, bmDelBookmark1, bmHelp1}) {
        // With the default window-wide context, Delete or Ctrl+A pressed elsewhere in the main
        // window could trigger these commands. This loop runs on every creation, since the views
        // are new each time.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        BookmarkList->addAction(action);
        BookmarkIcons->addAction(action);
    }

    BookmarkPanel->addWidget(host);
    // Only the value 1 selects the report list; whatever else is stored gives the icon view.
    BookmarkView->setCurrentWidget(OptBookmarkStyle == 1 ? static_cast<QWidget*>(BookmarkList)
                                                         : BookmarkIcons);
    ApplyBookmarkListStyle();
    DockBookmarkBar(OptBookmarkPos);
    BookmarkPanel->show();
}

void TfrmMain::FreeBookmarkBar()
{
    // The option must still be on when this is called, otherwise the bar stays. Saving comes first
    // because it reads the list that is deleted below.
    if (!OptShowBookmark || !BookmarkPanel) return;
    SaveBookmarks();
    removeToolBar(BookmarkPanel);
    // The menu's keys were added to the views: they go with the views, the menu stays.
    delete BookmarkPanel;
    // The views and the splitter were children of the panel and are gone with it. The pointers are
    // cleared because other methods test them to learn whether the bar exists.
    BookmarkPanel = nullptr;
    BookmarkView = nullptr;
    BookmarkList = nullptr;
    BookmarkIcons = nullptr;
    BookmarkSplit = nullptr;
}

void TfrmMain::DockBookmarkBar(int position)
{
    if (!BookmarkPanel) return;
    // The position indexes the direction table below, so a stored value outside 0 to 3 must not
    // get through.
    position = std::clamp(position, 0, 3);
    auto* host = BookmarkView->parentWidget();
    // The cast relies on CreateBookmarkBar giving the host a QBoxLayout; another kind of layout
    // there would break this line.
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    // The splitter lies on the side of the MDI area.
    layout->removeWidget(BookmarkView);
    layout->removeWidget(BookmarkSplit);
    static const QBoxLayout::Direction directions[] = {QBoxLayout::TopToBottom, QBoxLayout::BottomToTop,
                                                       QBoxLayout::LeftToRight, QBoxLayout::RightToLeft};
    // The view is added first and the splitter second, and the direction alone decides which lies
    // where. For position 1, bottom to top puts the view at the lower edge and the splitter above
    // it.
    layout->setDirection(directions[position]);
    layout->addWidget(BookmarkView, 1);
    layout->addWidget(BookmarkSplit);
    SetControlAlign(BookmarkView, zelvar::shell::alignOf(position));
    // A fixed size sets both minimum and maximum. Unless those of the previous edge are lifted, a
    // bar moved from the left to the top would keep its old fixed width.
    BookmarkView->setMinimumSize(0, 0);
    BookmarkView->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    BookmarkSplit->setMinimumSize(0, 0);
    BookmarkSplit->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (zelvar::shell::sideways(position)) {
        // A stored size of 0 or less becomes 1 pixel, since a widget cannot be given a negative
        // size.
        BookmarkView->setFixedWidth(std::max(1, OptBookmarkWidth));
        BookmarkSplit->setFixedWidth(3);
    } else {
        BookmarkView->setFixedHeight(std::max(1, OptBookmarkHeight));
        BookmarkSplit->setFixedHeight(3);
    }
    BookmarkSplit->SetTargetControl(BookmarkView);
    // Removing the toolbar also hides it, and adding it again does not show it, hence the show()
    // at the end.
    removeToolBar(BookmarkPanel);
    const Qt::ToolBarArea area = zelvar::shell::areaOf(position);
    // A line of its own, inside the task panel's when that shares the edge.
    const auto bars = findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    // The break is added only when another toolbar already lies on that edge; on an empty edge the
    // bar has the line to itself anyway.
    if (std::any_of(bars.begin(), bars.end(),
                    [&](QToolBar* bar) { return bar != BookmarkPanel && toolBarArea(bar) == area; }))
        addToolBarBreak(area);
    addToolBar(area, BookmarkPanel);
    BookmarkPanel->setOrientation(zelvar::shell::sideways(position) ? Qt::Vertical : Qt::Horizontal);
    BookmarkPanel->show();
}

void TfrmMain::ApplyBookmarkListStyle()
{
    if (!OptShowBookmark || !BookmarkList) return;
    // Grid lines are drawn as alternating rows, as in the object browser.
    BookmarkList->setAlternatingRowColors(OptShowGridLines);
    // Affects the report view only. The icon view has a single column, where selecting items or
    // rows makes no difference.
    BookmarkList->setSelectionBehavior(OptRowSelect ? QAbstractItemView::SelectRows
                                                    : QAbstractItemView::SelectItems);
}

namespace {

// The main window's client area: below the menu bar, the bars and the MDI area.
QSize clientSize(const TfrmMain* form)
{
    const int menu = form->menuBar() && form->menuBar()->isVisible() ? form->menuBar()->height() : 0;
    return {form->width(), form->height() - menu};
}

} // namespace

void TfrmMain::ResetBookmarkSize()
{
    const QSize client = clientSize(this);
    // A bar at a side gets the full height and a twelfth of the width; at the top or bottom it
    // gets an eighth of the height and the full width. A client area of 1200 by 800 gives 100 by
    // 800 at a side and 1200 by 100 at the top.
    if (zelvar::shell::sideways(OptBookmarkPos)) {
        OptBookmarkHeight = client.height();
        OptBookmarkWidth = qRound(client.width() / 12.0);
    } else {
        OptBookmarkHeight = qRound(client.height() / 8.0);
        OptBookmarkWidth = client.width();
    }
}

void TfrmMain::StoreBookmarkBarSize()
{
    // Without a bar there is nothing to measure, so both sizes are set to 50 and the next bar
    // starts with that thickness.
    if (OptShowBookmark && BookmarkView) {
        OptBookmarkHeight = BookmarkView->height();
        OptBookmarkWidth = BookmarkView->width();
    } else {
        OptBookmarkHeight = 50;
        OptBookmarkWidth = 50;
    }
}

int TfrmMain::LogoRightEdge() const
{
    // Only a visible bar at the right edge takes room from the logo; in the other positions the
    // window's full width counts. The panel's geometry is in the main window's coordinates.
    if (BookmarkPanel && BookmarkPanel->isVisible() && OptBookmarkPos == 3)
        return BookmarkPanel->geometry().left();
    return width();
}

// --- The list and its file ---------------------------------------------------------------

void TfrmMain::SetBookmarkItem(QTreeWidgetItem* item, const QString& owner, const QString& comment,
                               const QString& type, const QString& name)
{
    // The code found here is more than a picture number: it is stored in the item, and the pop-up
    // and bmOpen1Click later choose their commands by it. The two DICTIONARY types get fixed codes
    // instead of the looked-up one.
    int image = ObjectTypeCodeOf(type);
    if (type == QLatin1String("DICTIONARY1"))
        image = 27;
    else if (type == QLatin1String("DICTIONARY2"))
        image = 28;
    item->setText(zelvar::shell::colName, name);
    item->setText(zelvar::shell::colOwner, owner);
    item->setText(zelvar::shell::colType, type);
    item->setText(zelvar::shell::colComment, comment);
    item->setData(0, ImageIndexRole, image);
    if (const auto& images = zelvar::shell::bookmarkImages()) item->setIcon(0, images(image));
}

// Owner, name and type must all match exactly, letter case included. The comment is not compared,
// so a changed comment does not make a second bookmark.
bool TfrmMain::BookmarkExists(const QString& owner, const QString& name, const QString& type) const
{
    if (!BookmarkList) return false;
    for (int i = 0; i < BookmarkList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = BookmarkList->topLevelItem(i);
        if (item->text(zelvar::shell::colOwner) == owner && item->text(zelvar::shell::colName) == name &&
            item->text(zelvar::shell::colType) == type)
            return true;
    }
    return false;
}

void TfrmMain::LoadBookmarks()
{
    // Needs a connected session as well as the bar, because missing comments are looked up in the
    // database.
    if (!OptShowBookmark || !BookmarkList || !dmMain || !dmMain->DB->Connected()) return;
    QStringList lines;
    const QString path = BookmarkFilePath(CurrentUser);
    // A user without a file simply starts with an empty list.
    if (QFileInfo::exists(path)) {
        try {
            lines = zelvar::platform::loadTextLines(path);
        } catch (const std::exception&) {
            lines.clear();
        }
    }
    BookmarkList->clear();
    // Remembers whose list this is. SaveBookmarks writes to this user's file even when CurrentUser
    // has changed in the meantime.
    BookmarkUser = CurrentUser;
    const QString semicolon = QStringLiteral(";");
    for (const QString& line : std::as_const(lines)) {
        if (line.isEmpty()) continue;
        // A line such as "SCOTT;EMP;TABLE;Staff" gives the owner SCOTT, the name EMP, the type
        // TABLE and the comment Staff. SaveBookmarks writes the same order, so the two must be
        // changed together.
        const QString owner = GetDelimitedItem(line, semicolon, 0);
        const QString name = GetDelimitedItem(line, semicolon, 1);
        const QString type = GetDelimitedItem(line, semicolon, 2);
        QString comment = GetDelimitedItem(line, semicolon, 3);
        // A bookmark saved without a comment is looked up again at each load; a stored comment is
        // taken as it is.
        if (comment.isEmpty()) GetTableCommentLiteral(owner, name, comment);
        // Constructing the item with the list as its parent appends it, so the order of the file
        // is kept.
        SetBookmarkItem(new QTreeWidgetItem(BookmarkList), owner, comment, type, name);
    }
}

void TfrmMain::SaveBookmarks()
{
    if (!BookmarkList) return;
    // Only a list that was read for a user is written, to that user's file: a bar that
    // was never filled (no connection yet) must not empty anybody's file.
    if (!BookmarkUser.isEmpty()) {
        QStringList lines;
        for (int i = 0; i < BookmarkList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = BookmarkList->topLevelItem(i);
            lines << item->text(zelvar::shell::colOwner) + ';' + item->text(zelvar::shell::colName) + ';' +
                         item->text(zelvar::shell::colType) + ';' + item->text(zelvar::shell::colComment);
        }
        const QString path = BookmarkFilePath(BookmarkUser);
        try {
            // Written beside the old file and renamed into place: a failed write keeps it.
            zelvar::platform::saveSjisLines(path, lines);
        } catch (const std::exception& e) {
            // A failed write is logged and goes no further, so closing the bar continues.
            WriteEventLog(2, QStringLiteral("ブックマーク保存"), QString::fromStdString(e.what()));
        }
    }
    BookmarkList->clear();
    // With no user set, a second call writes nothing until LoadBookmarks has filled the list
    // again.
    BookmarkUser.clear();
}

// The position is relative to the viewport of the view now shown. Both views share one model, so
// the row also fits BookmarkList; empty space gives -1.
static int bookmarkRowAt(const TfrmMain* form, const QPoint& pos)
{
    auto* view = qobject_cast<QAbstractItemView*>(form->BookmarkView->currentWidget());
    const QModelIndex index = view ? view->indexAt(pos) : QModelIndex();
    return index.isValid() ? index.row() : -1;
}

void TfrmMain::AddDroppedBookmarks(QObject* source, const QPoint& pos)
{
    if (!BookmarkList || !zelvar::shell::isObjectList(source)) return;
    QAbstractItemView* view = zelvar::shell::itemViewOf(source);
    if (!view || !view->model() || !view->selectionModel()) return;
    // New items go before the item under the drop position, in the order dragged.
    const int row = bookmarkRowAt(this, pos);
    // Holds the item and not its row, because the row shifts with every insertion. Without an item
    // under the pointer, new bookmarks go to the end.
    QTreeWidgetItem* before = row >= 0 ? BookmarkList->topLevelItem(row) : nullptr;
    // Gives one index for each fully selected row, so an object with several columns is not taken
    // several times.
    QModelIndexList rows = view->selectionModel()->selectedRows(0);
    // The selection reports its rows in no dependable order; sorting restores the order seen in
    // the object list.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const QAbstractItemModel* model = view->model();
    for (const QModelIndex& index : std::as_const(rows)) {
        const int r = index.row();
        const QModelIndex parent = index.parent();
        const QString name = model->index(r, 0, parent).data().toString();
        const int image = model->index(r, 0, parent).data(ImageIndexRole).toInt();
        QString owner, type;
        // For these two codes the owner and type columns are not read; the bookmark is entered as
        // a view of SYS.
        if (image == 27 || image == 28) {
            owner = QStringLiteral("SYS");
            type = QStringLiteral("VIEW");
        } else {
            owner = model->index(r, 1, parent).data().toString();
            type = model->index(r, 2, parent).data().toString();
        }
        QString comment;
        GetTableCommentLiteral(owner, name, comment);
        // This also catches repeats within the same drop, since the earlier ones are already in
        // the list. The item is created only afterwards, so a skipped object leaves nothing to
        // free.
        if (BookmarkExists(owner, name, type)) continue;
        auto* item = new QTreeWidgetItem;
        // The target row is looked up anew each time. Dropping A and B before X at row 2 puts A at
        // 2, which moves X to 3, and B then goes to 3: the result is A, B, X.
        if (before)
            BookmarkList->insertTopLevelItem(BookmarkList->indexOfTopLevelItem(before), item);
        else
            BookmarkList->addTopLevelItem(item);
        SetBookmarkItem(item, owner, comment, type, name);
    }
}

// --- Pop-up menu ---------------------------------------------------------------------------

void TfrmMain::BookmarkPopupPopup()
{
    // The entries that need a selection are hidden first and shown again below as far as they
    // apply. With nothing selected the method returns early and they stay hidden.
    for (QAction* action : {bmEditObject1, bmOpen1, bmProperty1, bmDelBookmark1})
        action->setVisible(false);
    const bool hasItems = BookmarkList && BookmarkList->topLevelItemCount() > 0;
    bmSelectAll1->setVisible(hasItems);
    bmAllDelete1->setVisible(hasItems);
    // Setting a check mark from code does not emit triggered, so bringing the marks up to date
    // does not dock the bar or switch the style.
    bmIcon1->setChecked(OptBookmarkStyle == 0);
    bmList1->setChecked(OptBookmarkStyle == 1);
    const QList<QAction*> positions{bmShowTop1, bmShowBottom1, bmShowLeft1, bmShowRight1};
    for (int i = 0; i < positions.size(); ++i)
        positions[i]->setChecked(OptBookmarkPos == i);
    const QList<QTreeWidgetItem*> selected =
        BookmarkList ? BookmarkList->selectedItems() : QList<QTreeWidgetItem*>();
    if (selected.isEmpty()) return;
    bmEditObject1->setVisible(true);
    bmDelBookmark1->setVisible(true);
    QList<int> images;
    for (QTreeWidgetItem* item : selected)
        images << zelvar::shell::listItemImageIndex(item);
    // Rebound each time the menu opens, because the window that the edit entry leads to depends on
    // the kinds of objects selected.
    zelvar::shell::bindCommandTargets(bmEditObject1, zelvar::shell::openerClassesOf(images));
    QTreeWidgetItem* current = BookmarkList->currentItem();
    // The current item need not be selected, for example after a Ctrl+click that removed it from
    // the selection. The first selected item then decides.
    if (!current || !current->isSelected()) current = selected.first();
    const int image = zelvar::shell::listItemImageIndex(current);
    // These are the four codes that bmOpen1Click acts on; a kind added there must be added here
    // too, or its entry stays hidden. The properties are offered for a single object only.
    if (image == 0 || image == 2 || image == 27 || image == 28) {
        bmOpen1->setVisible(true);
        bmProperty1->setVisible(selected.size() < 2);
    }
}

void TfrmMain::bmEditObject1Click()
{
    if (!BookmarkList || BookmarkList->selectedItems().isEmpty()) return;
    OpenSelectedObjects(BookmarkList);
}

void TfrmMain::bmOpen1Click()
{
    if (!BookmarkList) return;
    QMdiSubWindow* browser = zelvar::shell::findChildWindow(QStringLiteral("TfrmObjectList"));
    // Tells the object browser window that work is going on; without such a window the call does
    // nothing.
    auto setBusy = [browser](bool busy) {
        if (!browser) return;
        zelvar::shell::WindowArgs args;
        args.flag = busy;
        zelvar::shell::callWindowOperation(QStringLiteral("TfrmObjectList"), QStringLiteral("SetBusy"),
                                           browser, args);
    };
    setBusy(true);
    // The destructor ends the busy state however the method is left, also when opening a table
    // throws.
    struct EndBusy {
        std::function<void(bool)> end;
        ~EndBusy() { end(false); }
    } endBusy{setBusy};
    for (QTreeWidgetItem* item : zelvar::shell::selectedListItems(BookmarkList)) {
        const QString name = item->text(zelvar::shell::colName);
        const QString owner = item->text(zelvar::shell::colOwner);
        switch (zelvar::shell::listItemImageIndex(item)) {
        case 0:
        case 2:
            OpenTableView(owner, name, true);
            break;
        case 27: {
            // Works on copies because the lookup may replace both values. Nothing is opened unless
            // it succeeds and gives an owner.
            QString found = owner, foundName = name;
            if (FindObjectOwner(found, foundName) && !found.isEmpty()) OpenTableView(found, foundName, true);
            break;
        }
        case 28: {
            // The synonym is resolved first, and the view opens on the object it stands for, not
            // on the synonym's own name.
            QString targetOwner = owner, targetName = name, link;
            if (GetSynonymTarget(name, targetOwner, targetName, link))
                OpenTableView(targetOwner, targetName, true);
            break;
        }
        default:
            break;
        }
    }
}

void TfrmMain::bmProperty1Click()
{
    ShowSelectedObjectProperties(BookmarkList);
}

void TfrmMain::bmSelectAll1Click()
{
    if (!BookmarkList || BookmarkList->topLevelItemCount() == 0) return;
    if (QWidget* view = BookmarkView->currentWidget()) view->setFocus();
    // Works as a toggle: with 3 of 3 items selected the selection is cleared, with 2 of 3 all
    // become selected.
    if (BookmarkList->selectedItems().size() == BookmarkList->topLevelItemCount())
        BookmarkList->clearSelection();
    else
        BookmarkList->selectAll();
}

void TfrmMain::bmDelBookmark1Click()
{
    if (!BookmarkList) return;
    // Goes from the last item to the first, so that a removal does not shift the rows still to be
    // visited. takeTopLevelItem hands the item over, hence the delete. The file changes only at
    // the next SaveBookmarks.
    for (int i = BookmarkList->topLevelItemCount() - 1; i >= 0; --i)
        if (BookmarkList->topLevelItem(i)->isSelected()) delete BookmarkList->takeTopLevelItem(i);
}

void TfrmMain::bmAllDelete1Click()
{
    if (!BookmarkList) return;
    // Any answer other than 6 leaves both the list and the file untouched.
    if (ConfirmYesNo(QStringLiteral("すべてのブックマークを削除してもよいですか？")) != 6) return;
    // The list may belong to an earlier logon user, whose file is then the one to remove.
    // BookmarkUser itself is kept, so bookmarks added later are still saved.
    const QString user = BookmarkUser.isEmpty() ? CurrentUser : BookmarkUser;
    QFile::remove(BookmarkFilePath(user));
    BookmarkList->clear();
}

void TfrmMain::bmShowTop1Click(int tag)
{
    if (tag == OptBookmarkPos) return;
    // Compared before the option changes. From top (0) to right (3) the axis changes and the size
    // is reset; from left (2) to right (3) it does not, and the bar keeps its width.
    const bool axisChanges = zelvar::shell::sideways(tag) != zelvar::shell::sideways(OptBookmarkPos);
    // Must be set before ResetBookmarkSize, which chooses the proportions by this option.
    OptBookmarkPos = tag;
    // The stored length along the old edge means nothing across the new one: a bar
    // turned from the top to a side takes the side's default width, not the whole window.
    if (axisChanges) ResetBookmarkSize();
    DockBookmarkBar(tag);
    FormResize();
}

void TfrmMain::bmList1Click(int tag)
{
    OptBookmarkStyle = tag;
    // The menu entries exist only once the bar has been created, hence the tests.
    if (bmIcon1) bmIcon1->setChecked(tag == 0);
    if (bmList1) bmList1->setChecked(tag == 1);
    if (BookmarkView)
        BookmarkView->setCurrentWidget(tag == 1 ? static_cast<QWidget*>(BookmarkList) : BookmarkIcons);
}

void TfrmMain::bmBookmarkOff1Click()
{
    // The bar goes before the option is cleared: with the option already off, FreeBookmarkBar
    // would return without saving or removing anything.
    FreeBookmarkBar();
    OptShowBookmark = false;
    if (OptShowLogo) PlaceLogo();
}

void TfrmMain::bmHelp1Click()
{
    ShowHelpTopic(this, 15, 30);
}

// --- Comment display -------------------------------------------------------------------------

void TfrmMain::BookmarkMouseMove(const QPoint& pos)
{
    // The report list has a comment column of its own, so only the icon view shows comments this
    // way.
    if (!BookmarkList || OptBookmarkStyle == 1) return;
    auto* view = qobject_cast<QAbstractItemView*>(BookmarkView->currentWidget());
    if (!view) return;
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid()) {
        view->setToolTip(QString());
        return;
    }
    // The list is flat, so the row of the index is the number of the top-level item, whichever
    // view it came from.
    const QString comment = BookmarkList->topLevelItem(index.row())->text(zelvar::shell::colComment);
    ShowStatusText(comment);
    // Stored on the view for the tooltip event, which BookmarkEvents answers with this text.
    view->setToolTip(comment);
}

void TfrmMain::BookmarkMouseLeave()
{
    if (!BookmarkView) return;
    // Clears the status bar and the hint, so the comment of the last item does not remain after
    // the pointer has left.
    ShowStatusText(QString());
    if (QWidget* view = BookmarkView->currentWidget()) view->setToolTip(QString());
}
