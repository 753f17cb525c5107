/*
 * Shows the full text of a list item too wide for the list in a small window over the item. A
 * tooltip event leads to ShowHintAt, which measures the item, lets OnExShowHint adjust the result
 * and places the hint window. The rectangle stored there is what later mouse moves are tested
 * against to hide it.
 */
#include "components/HintListBox.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyle>

// --- TExHintWindow ------------------------------------------------------------------------------

TExHintWindow::TExHintWindow(QWidget* parent) : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ExHintWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The hint covers the item under the mouse, so it lets mouse events through to the list, which
    // needs them to decide when to hide it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setMargin(0);
    setIndent(0);
    setContentsMargins(1, 2, 2, 2);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
}

void TExHintWindow::ActivateHint(const QPoint& at, const QString& text, const QFont& font)
{
    setFont(font);
    setText(text);
    const QFontMetrics fm(font);
    // With a line width of 1, a text 100 wide and 15 high gets a window of 107 by 21.
    resize(fm.horizontalAdvance(text) + 1 + 2 + 2 * lineWidth() + 2, fm.height() + 4 + 2 * lineWidth());
    move(at);
    show();
}

// --- TCustomExHintListBox -------------------------------------------------------------------------

TCustomExHintListBox::TCustomExHintListBox(QWidget* parent) : QListWidget(parent)
{
    // Without tracking, moves arrive only while a button is down and the hint would not notice the
    // mouse leaving the item.
    viewport()->setMouseTracking(true);
}

TCustomExHintListBox::~TCustomExHintListBox() = default;

// Keeps the rule that the extended hint implies the plain one: switching it on also sets
// showHint_, and SetShowHint(false) switches it off.
void TCustomExHintListBox::SetExShowHint(bool value)
{
    exShowHint_ = value;
    if (value) showHint_ = true;
    if (!value) HideHint();
}

void TCustomExHintListBox::SetShowHint(bool value)
{
    showHint_ = value;
    if (!value) SetExShowHint(false);
}

TExHintWindow* TCustomExHintListBox::HintWindow() const
{
    return hint_ && hint_->isVisible() ? hint_ : nullptr;
}

void TCustomExHintListBox::HideHint()
{
    if (hint_) hint_->hide();
    hintRect_ = QRect();
}

// Any earlier hint is hidden first, so each false return leaves none showing.
bool TCustomExHintListBox::ShowHintAt(const QPoint& pos)
{
    HideHint();
    if (!exShowHint_) return false;
    QListWidgetItem* it = itemAt(pos);
    if (!it) return false;
    const int index = row(it);
    const QRect rect = visualItemRect(it);
    const QFontMetrics fm(font());
    QString text = it->text();
    // The text starts where the item view's style puts it: measure from the item's left.
    const int textWidth = fm.horizontalAdvance(text) + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    // In a viewport 150 wide, text and margins must exceed 148 pixels to count as cut.
    bool canShow = textWidth > viewport()->width() - 2;
    if (!OnExShowHint && !canShow) return false;
    THintInfo info;
    info.HintPos = viewport()->mapToGlobal(rect.topLeft()) - QPoint(1, 3);
    info.CursorRect = rect;
    info.HintFont = font();
    // The handler is called for items that fit as well, and may change the text, the placing and
    // the decision itself.
    if (OnExShowHint) OnExShowHint(this, index, text, canShow, info);
    if (!canShow) return false;
    // Created on first use and then reused; the list is its parent and deletes it.
    if (!hint_) hint_ = new TExHintWindow(this);
    hintRect_ = info.CursorRect;
    hint_->ActivateHint(info.HintPos, text, info.HintFont);
    return true;
}

bool TCustomExHintListBox::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        if (exShowHint_) {
            ShowHintAt(static_cast<QHelpEvent*>(event)->pos());
            // Reporting the event as handled keeps the base class from showing a tooltip of its
            // own.
            return true;
        }
        if (!showHint_) return true;
        break;
    case QEvent::MouseMove:
        if (hint_ && hint_->isVisible() && !hintRect_.contains(static_cast<QMouseEvent*>(event)->pos()))
            HideHint();
        break;
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::Wheel:
        HideHint();
        break;
    default:
        break;
    }
    return QListWidget::viewportEvent(event);
}
