/*
 * A list box that floats over a form without taking activation, so the keyboard focus can stay in
 * the editor it serves. Showing a list puts it on a shared stack and installs one application
 * event filter; when the last open list hides or is destroyed, the filter goes too. The filter
 * takes navigation keys meant for widgets outside the top list and posts them to it, where event()
 * passes them to command(), and it closes the lists on a press or focus loss elsewhere. A choice
 * sets selectionPending_ and then calls Click(), which fires OnClick and, if a row is current,
 * OnSelected.
 */
#include "components/PopupListBox.h"

#include "platform/Messages.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

using zelvar::platform::MessageEvent;
using zelvar::platform::PostMessage;

namespace {

// Open lists in stacking order: the back one is the top and gets the keys. The pointers are not
// owned, so a list must take itself out before it dies.
std::vector<TExPopupListBox*>& openLists()
{
    static std::vector<TExPopupListBox*> lists;
    return lists;
}

// Walks up the parents, so the viewport and scroll bars count as part of the list. A null object
// gives false, which covers the case of no active window.
bool isInside(const QWidget* list, const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent())
        if (o == list) return true;
    return false;
}

// Draws owner-drawn items through the list's event and gives fixed items their height.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit OwnerDrawDelegate(TExPopupListBox* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (list_->Style() == lbOwnerDrawFixed) size.setHeight(list_->ItemHeight());
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (list_->Style() != lbStandard && list_->OnDrawItem) {
            list_->OnDrawItem(list_, painter, index.row(), option.rect,
                              option.state.testFlag(QStyle::State_Selected));
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    TExPopupListBox* list_;
};

} // namespace

// The keyboard and mouse interception while lists are open: one application event filter.
class PopupListFilter : public QObject {
public:
    // Called on every show; a filter already in place is kept, so keys are never handled twice.
    static void install()
    {
        if (!instance()) {
            instance() = new PopupListFilter;
            qApp->installEventFilter(instance());
        }
    }
    static void remove()
    {
        if (instance()) {
            qApp->removeEventFilter(instance());
            delete instance();
            instance() = nullptr;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Key and mouse events pass through the QWindow before they reach a widget; only the
        // delivery to the widget counts here.
        if (openLists().empty() || !watched->isWidgetType()) return false;
        TExPopupListBox* top = openLists().back();
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Our keys reach the filter as key presses rather than as shortcuts.
            if (!isInside(top, watched) && commandOf(static_cast<QKeyEvent*>(event)->key()) != kNone) {
                event->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress: {
            // Also lets a reposted page key through: it comes back with the list itself as the
            // target, and without this test it would be posted again endlessly.
            if (isInside(top, watched)) return false;
            auto* key = static_cast<QKeyEvent*>(event);
            const int cmd = commandOf(key->key());
            if (cmd == kNone) return false;
            // Page keys go on as real key presses with their modifiers; the other keys become
            // command numbers.
            if (cmd == kRepost)
                QCoreApplication::postEvent(top,
                                            new QKeyEvent(QEvent::KeyPress, key->key(), key->modifiers()));
            else
                PostMessage(top, TExPopupListBox::CM_POPUPCOMMAND, static_cast<unsigned>(cmd));
            return true;
        }
        // The release belonging to a swallowed press is swallowed too, so the editor does not see
        // a release without its press.
        case QEvent::KeyRelease:
            if (isInside(top, watched)) return false;
            return commandOf(static_cast<QKeyEvent*>(event)->key()) != kNone;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::FocusOut:
            // A platform that activates the list's window on showing takes the focus
            // from the editor for a moment; the list hands the activation back.
            if (event->type() == QEvent::FocusOut &&
                static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason &&
                insideAnyList(QApplication::activeWindow()))
                return false;
            // The event itself still goes on, so the click that closes the lists also acts on the
            // widget under it.
            if (!insideAnyList(watched)) closeAll();
            return false;
        default:
            return false;
        }
    }

private:
    static constexpr int kNone = -1;
    static constexpr int kRepost = -2;

    static PopupListFilter*& instance()
    {
        static PopupListFilter* filter = nullptr;
        return filter;
    }
    static int commandOf(int key)
    {
        switch (key) {
        // Left and Right close the list and are consumed: that press does not move the editor's
        // caret.
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Escape:
            return TExPopupListBox::cmdClose;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return TExPopupListBox::cmdSelect;
        case Qt::Key_Up:
            return TExPopupListBox::cmdUp;
        case Qt::Key_Down:
            return TExPopupListBox::cmdDown;
        case Qt::Key_Home:
            return TExPopupListBox::cmdFirst;
        case Qt::Key_End:
            return TExPopupListBox::cmdLast;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return kRepost;
        default:
            return kNone;
        }
    }
    static bool insideAnyList(const QObject* object)
    {
        return std::any_of(openLists().begin(), openLists().end(),
                           [&](const TExPopupListBox* list) { return isInside(list, object); });
    }
    // Posts the close instead of hiding at once: hideEvent() erases from openLists(), which would
    // break this loop, and may delete the filter that is still running.
    static void closeAll()
    {
        for (TExPopupListBox* list : openLists())
            PostMessage(list, TExPopupListBox::CM_POPUPCOMMAND, TExPopupListBox::cmdClose);
    }
};

TExPopupListBox::TExPopupListBox(QWidget* parent) : TCustomExHintListBox(parent)
{
    if (parent) form_ = parent->window();
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    delegate_ = new OwnerDrawDelegate(this);
    setItemDelegate(delegate_);
    // The current item shows as it does in a focused list.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    // A child hidden explicitly does not appear together with its parent; it waits for PopupAt().
    hide();
}

// Base destructors no longer reach this class's hideEvent(), so an open list leaves the stack
// here. OnHided is not fired in this case.
TExPopupListBox::~TExPopupListBox()
{
    if (open_) {
        auto& lists = openLists();
        lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
        if (lists.empty()) PopupListFilter::remove();
    }
}

const std::vector<TExPopupListBox*>& TExPopupListBox::OpenLists()
{
    return openLists();
}

void TExPopupListBox::PopupAt(int x, int y)
{
    const Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    setAttribute(Qt::WA_ShowWithoutActivating);
    // setParent() hides the widget, which for an open list would run hideEvent() and fire OnHided,
    // so it is called only when the flags or the parent differ.
    if (!isWindow() || windowFlags() != flags || parentWidget() != form_.data())
        setParent(form_.data(), flags);
    move(x, y);
    show();
    raise();
    // Already open among others: it becomes the top.
    auto& lists = openLists();
    auto it = std::find(lists.begin(), lists.end(), this);
    // Showing a visible list brings no new showEvent(), so the order is mended here: with A, B, C
    // open, PopupAt() on A gives B, C, A.
    if (it != lists.end() && it + 1 != lists.end()) {
        lists.erase(it);
        lists.push_back(this);
    }
}

void TExPopupListBox::showEvent(QShowEvent* event)
{
    TCustomExHintListBox::showEvent(event);
    // A show event can come again for a list that is already open; it must stay in the stack only
    // once.
    if (open_) return;
    open_ = true;
    openLists().push_back(this);
    PopupListFilter::install();
    selectionPending_ = false;
    DoShowed();
}

void TExPopupListBox::hideEvent(QHideEvent* event)
{
    TCustomExHintListBox::hideEvent(event);
    if (!open_) return;
    open_ = false;
    auto& lists = openLists();
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
    // The stack and the filter are settled before OnHided runs, so a handler may pop up a list
    // again.
    if (lists.empty()) PopupListFilter::remove();
    selectionPending_ = false;
    DoHided();
}

void TExPopupListBox::DoShowed()
{
    if (OnShowed) OnShowed(this);
}

void TExPopupListBox::DoHided()
{
    if (OnHided) OnHided(this);
}

void TExPopupListBox::DoSelected()
{
    // Cleared before the handler runs, so a Click() from inside it does not select a second time.
    selectionPending_ = false;
    if (OnSelected) OnSelected(this);
}

// OnClick runs first, and the row is read after it. With no current row, as for Enter in an empty
// list, the pending selection is dropped without OnSelected. The list is not hidden here.
void TExPopupListBox::Click()
{
    if (OnClick) OnClick(this);
    if (!selectionPending_) return;
    if (currentRow() >= 0)
        DoSelected();
    else
        selectionPending_ = false;
}

bool TExPopupListBox::event(QEvent* e)
{
    // Gives the activation back to the form; the filter's exception for FocusOut counts on this.
    if (e->type() == QEvent::WindowActivate && form_ && isWindow()) form_->activateWindow();
    if (MessageEvent* m = MessageEvent::from(e)) {
        if (m->msg == CM_POPUPCOMMAND) {
            command(static_cast<int>(m->wParam));
            return true;
        }
    }
    return TCustomExHintListBox::event(e);
}

void TExPopupListBox::command(int cmd)
{
    switch (cmd) {
    case cmdClose:
        hide();
        break;
    case cmdSelect:
        selectionPending_ = true;
        Click();
        break;
    case cmdUp:
        pressKey(Qt::Key_Up);
        break;
    case cmdDown:
        pressKey(Qt::Key_Down);
        break;
    case cmdFirst:
        pressKey(Qt::Key_Home);
        break;
    case cmdLast:
        pressKey(Qt::Key_End);
        break;
    default:
        break;
    }
}

// Calls the handler directly, so the key does not pass the application filter and moves the row
// before this returns.
void TExPopupListBox::pressKey(int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    keyPressEvent(&press);
}

void TExPopupListBox::mouseReleaseEvent(QMouseEvent* event)
{
    TCustomExHintListBox::mouseReleaseEvent(event);
    // A release on the empty area below the last item selects nothing.
    if (event->button() == Qt::LeftButton && selectionMode() == QAbstractItemView::SingleSelection &&
        itemAt(event->position().toPoint())) {
        selectionPending_ = true;
        Click();
    }
}

void TExPopupListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (mouseTracking_) {
        QListWidgetItem* it = itemAt(event->position().toPoint());
        // Reacts only when the pointer enters another row. The pending flag is cleared first, so
        // hovering fires OnClick but not OnSelected.
        if (it && it != currentItem()) {
            selectionPending_ = false;
            setCurrentItem(it);
            Click();
        }
    }
    TCustomExHintListBox::mouseMoveEvent(event);
}

void TExPopupListBox::SetMouseTracking(bool value)
{
    mouseTracking_ = value;
    viewport()->setMouseTracking(true);
}

void TExPopupListBox::SetStyle(TListBoxStyle value)
{
    style_ = value;
    // Uniform sizes let the view measure one item for all, which holds only when the delegate
    // fixes the height.
    setUniformItemSizes(value == lbOwnerDrawFixed);
    doItemsLayout();
    applyRowCount();
}

void TExPopupListBox::SetItemHeight(int value)
{
    itemHeight_ = std::max(1, value);
    doItemsLayout();
    applyRowCount();
}

void TExPopupListBox::SetRowCount(int value)
{
    rowCount_ = std::max(0, value);
    applyRowCount();
}

// Fits the height to whole rows: 8 rows of 20 pixels with margins of 1 and 1 give 162. A count of
// 0 leaves the size alone. The variable style has no single row height, so it resets the count,
// which must be set again after a change to another style.
void TExPopupListBox::applyRowCount()
{
    if (style_ == lbOwnerDrawVariable) rowCount_ = 0;
    if (rowCount_ <= 0) return;
    const int line = style_ == lbOwnerDrawFixed ? itemHeight_ : QFontMetrics(font()).height();
    const QMargins m = contentsMargins();
    resize(width(), rowCount_ * line + m.top() + m.bottom());
}

void TExPopupListBox::changeEvent(QEvent* event)
{
    TCustomExHintListBox::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // The row height may come from the font and the margins from the style, so the height is
        // worked out again.
        applyRowCount();
        break;
    case QEvent::ParentChange:
        // The form that holds the list becomes the owner of its floating window.
        if (!isWindow() && parentWidget()) form_ = parentWidget()->window();
        break;
    default:
        break;
    }
}
