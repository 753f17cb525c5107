#include "components/FloatingWindow.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The title bar's colours, those of a classic window caption.
const QColor kActiveCaption(10, 36, 106);
const QColor kInactiveCaption(128, 128, 128);
const QColor kCaptionText(255, 255, 255);
const QColor kInactiveCaptionText(212, 208, 200);
const QColor kHotGlyph(0, 255, 0);

Qt::CursorShape cursorFor(TFloatingHit hit)
{
    switch (hit) {
    case fhLeft:
    case fhRight:
        return Qt::SizeHorCursor;
    case fhTop:
    case fhBottom:
        return Qt::SizeVerCursor;
    case fhTopLeft:
    case fhBottomRight:
        return Qt::SizeFDiagCursor;
    case fhTopRight:
    case fhBottomLeft:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

TFloatingWindow::TFloatingWindow(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(false);
    resize(185, 105);
    updateLayout();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

TFloatingWindow::~TFloatingWindow()
{
    // A child with the focus gives it up while the base part deletes the children: that
    // change must not reach this window's own part once it is gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

QColor TFloatingWindow::Color() const
{
    return palette().color(QPalette::Window);
}

void TFloatingWindow::SetColor(const QColor& value)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, value);
    setPalette(p);
    update();
}

void TFloatingWindow::SetCaption(const QString& value)
{
    caption_ = value;
    update();
}

// The bar and the frame are kept out of the client area as margins; the size limits
// keep at least the bar and the two buttons visible.
void TFloatingWindow::updateLayout()
{
    const int a = frameWidth();
    if (titleBarPosition_ == tbTop) {
        setContentsMargins(a, a + TitleSize, a, a);
        setMinimumSize(105, ctl3D_ ? 20 : 18);
    } else {
        setContentsMargins(a + TitleSize, a, a, a);
        setMinimumSize(ctl3D_ ? 20 : 18, 33);
    }
    update();
}

// Worked out from the current size each time, so they hold before the first show.
void TFloatingWindow::buttonRects(QRect& close, QRect& expand) const
{
    if (!showButtons_) {
        close = expand = QRect();
        return;
    }
    const int a = frameWidth();
    const int W = width();
    // Rectangles as (left, top, right, bottom) with an exclusive right and bottom.
    auto rect = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); };
    if (titleBarPosition_ == tbTop) {
        close = rect(W - a - 12, a + 2, W - a, a + 14).translated(-a, -a - TitleSize);
        expand = rect(W - a - 23, a + 2, W - a - 11, a + 14).translated(-a, -a - TitleSize);
    } else {
        close = rect(a + 2, a, a + 14, a + 12).translated(-a - TitleSize, -a);
        expand = rect(a + 2, a + 11, a + 14, a + 23).translated(-a - TitleSize, -a);
    }
}

QRect TFloatingWindow::CloseRect() const
{
    QRect close, expand;
    buttonRects(close, expand);
    return close;
}

QRect TFloatingWindow::ExpandRect() const
{
    QRect close, expand;
    buttonRects(close, expand);
    return expand;
}

void TFloatingWindow::SetShowButtons(bool value)
{
    if (showButtons_ == value) return;
    showButtons_ = value;
    update();
}

void TFloatingWindow::SetCtl3D(bool value)
{
    if (ctl3D_ == value) return;
    ctl3D_ = value;
    updateLayout();
}

void TFloatingWindow::SetTitleBarPosition(TTitleBarPosition value)
{
    if (titleBarPosition_ == value) return;
    titleBarPosition_ = value;
    updateLayout();
    resize(std::max(width(), 105), height() <= 32 ? 33 : height());
}

void TFloatingWindow::SetExpanded(bool value)
{
    if (expanded_ == value) return;
    expanded_ = value;
    const QRect client = contentsRect();
    if (titleBarPosition_ == tbTop) {
        if (!value) {
            restoreSize_ = height();
            resize(width(), height() - client.height());
        } else {
            resize(width(), restoreSize_);
        }
    } else {
        if (!value) {
            restoreSize_ = width();
            resize(width() - client.width(), height());
        } else {
            resize(restoreSize_, height());
        }
    }
    if (OnExpand) OnExpand(this);
}

TFloatingHit TFloatingWindow::HitTest(QPoint p) const
{
    QRect close, expand;
    buttonRects(close, expand);
    if (close.contains(p)) return fhClose;
    if (expand.contains(p)) return fhMinButton;
    const QRect client = contentsRect();
    const int cw = client.width(), ch = client.height();
    const int W = width(), H = height();
    const bool inside = p.x() >= 0 && p.y() >= 0 && p.x() < cw && p.y() < ch;
    if (titleBarPosition_ == tbTop) {
        if (!sizeable_) return p.y() < 0 && p.y() >= -TitleSize ? fhCaption : inside ? fhClient : fhNowhere;
        if (p.y() < -15) return p.x() <= 15 ? fhTopLeft : p.x() >= W - 16 ? fhTopRight : fhTop;
        if (p.y() < 0) return fhCaption;
        if (p.y() >= ch) return p.x() <= 15 ? fhBottomLeft : p.x() > W - 16 ? fhBottomRight : fhBottom;
        const bool corner = p.y() < 0 || p.y() >= ch - 16;
        if (p.x() <= 0) return corner ? (p.y() < 0 ? fhTopLeft : fhBottomLeft) : fhLeft;
        if (p.x() >= cw) return corner ? (p.y() < 0 ? fhTopRight : fhBottomRight) : fhRight;
        return inside ? fhClient : fhNowhere;
    }
    if (!sizeable_) return p.x() < 0 && p.x() >= -TitleSize ? fhCaption : inside ? fhClient : fhNowhere;
    if (p.x() < -15) return p.y() <= 15 ? fhTopLeft : p.y() >= H - 16 ? fhBottomLeft : fhLeft;
    if (p.x() < 0) return fhCaption;
    if (p.x() >= cw) return p.y() <= 15 ? fhTopRight : p.y() > H - 16 ? fhBottomRight : fhRight;
    const bool corner = p.x() < 0 || p.x() >= cw - 16;
    if (p.y() <= 0) return corner ? (p.x() < 0 ? fhTopLeft : fhTopRight) : fhTop;
    if (p.y() >= ch) return corner ? (p.x() < 0 ? fhBottomLeft : fhBottomRight) : fhBottom;
    return inside ? fhClient : fhNowhere;
}

void TFloatingWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int a = frameWidth();
    const int W = width(), H = height();
    const QPalette& pal = palette();
    // The frame.
    if (ctl3D_) {
        p.setPen(pal.color(QPalette::Button));
        p.drawLine(0, 0, W - 1, 0);
        p.drawLine(0, 0, 0, H - 1);
        p.setPen(pal.color(QPalette::Shadow));
        p.drawLine(W - 1, 0, W - 1, H - 1);
        p.drawLine(0, H - 1, W - 1, H - 1);
        p.setPen(pal.color(QPalette::Base));
        p.drawLine(1, 1, W - 2, 1);
        p.drawLine(1, 1, 1, H - 2);
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(W - 2, 1, W - 2, H - 2);
        p.drawLine(1, H - 2, W - 2, H - 2);
    } else {
        p.setPen(pal.color(QPalette::Shadow));
        p.drawRect(0, 0, W - 1, H - 1);
    }
    const QColor bar = active_ ? kActiveCaption : kInactiveCaption;
    const QColor text = active_ ? kCaptionText : kInactiveCaptionText;
    const QPoint clientOrigin = contentsRect().topLeft();
    auto glyph = [&](bool hot) { return hot ? kHotGlyph : text; };
    if (titleBarPosition_ == tbTop) {
        const QRect barRect(QPoint(a, a), QPoint(W - a - 1, a + TitleSize - 1));
        p.fillRect(barRect, bar);
        p.setPen(text);
        p.setFont(font());
        const QRect textRect = barRect.adjusted(4, 0, -30, 0);
        const QString shown = p.fontMetrics().elidedText(caption_, Qt::ElideRight, textRect.width());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    } else {
        const QRect barRect(QPoint(a, a), QPoint(a + TitleSize - 1, H - a - 1));
        p.fillRect(barRect, bar);
        p.save();
        p.setPen(text);
        p.setFont(font());
        // The caption reads upwards from the bottom of the bar.
        const int length = barRect.height() - 30;
        p.translate(barRect.left(), barRect.bottom());
        p.rotate(-90);
        const QString shown = p.fontMetrics().elidedText(caption_, Qt::ElideRight, length);
        p.drawText(QRect(2, 0, length, TitleSize), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   shown);
        p.restore();
    }
    if (showButtons_) {
        QRect closeRect, expandRect;
        buttonRects(closeRect, expandRect);
        const QRect close = closeRect.translated(clientOrigin);
        p.fillRect(close.adjusted(4, 4, -4, -4), glyph(closeHot_));
        const QRect ex = expandRect.translated(clientOrigin);
        const int L = ex.left(), T = ex.top();
        QPolygon tri;
        if (titleBarPosition_ == tbTop)
            tri = expanded_ ? QPolygon({{L + 2, T + 7}, {L + 8, T + 7}, {L + 5, T + 4}})
                            : QPolygon({{L + 2, T + 4}, {L + 8, T + 4}, {L + 5, T + 7}});
        else
            tri = expanded_ ? QPolygon({{L + 7, T + 2}, {L + 7, T + 8}, {L + 4, T + 5}})
                            : QPolygon({{L + 4, T + 2}, {L + 4, T + 8}, {L + 7, T + 5}});
        p.setPen(glyph(expandHot_));
        p.setBrush(glyph(expandHot_));
        p.drawPolygon(tri);
    }
    p.fillRect(contentsRect(), Color());
}

void TFloatingWindow::setHot(bool close, bool expand)
{
    if (close == closeHot_ && expand == expandHot_) return;
    closeHot_ = close;
    expandHot_ = expand;
    update();
}

void TFloatingWindow::takeFocus()
{
    if (focusPolicy() != Qt::NoFocus && isEnabled()) setFocus(Qt::MouseFocusReason);
    raise();
}

void TFloatingWindow::focusChanged(QWidget* now)
{
    const bool active = now && (now == this || isAncestorOf(now));
    if (active == active_) return;
    active_ = active;
    update();
    if (active && OnActivate) OnActivate(this);
    if (!active && OnDeactivate) OnDeactivate(this);
}

void TFloatingWindow::mousePressEvent(QMouseEvent* e)
{
    const QPoint client = e->position().toPoint() - contentsRect().topLeft();
    const TFloatingHit hit = HitTest(client);
    takeFocus();
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        if (OnMouseDown) {
            const QPoint screen = QCursor::pos();
            OnMouseDown(this, e->button(), QApplication::keyboardModifiers(), screen.x(), screen.y());
        }
    }
    if (hit == fhClient || hit == fhNowhere) return;
    if (e->button() == Qt::RightButton) {
        if (PopupMenu) PopupMenu->popup(e->globalPosition().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    if (hit == fhClose) {
        closeHot_ = false;
        hide();
        if (OnHide) OnHide(this);
    } else if (hit == fhMinButton) {
        SetExpanded(!expanded_);
    } else {
        dragHit_ = hit;
        dragStart_ = e->globalPosition().toPoint();
        dragGeometry_ = geometry();
    }
    if (OnTitleClick) OnTitleClick(this);
}

void TFloatingWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (dragHit_ != fhNowhere) {
        const QPoint d = e->globalPosition().toPoint() - dragStart_;
        QRect g = dragGeometry_;
        const QSize minSize = minimumSize();
        switch (dragHit_) {
        case fhCaption:
            g.translate(d);
            break;
        default: {
            const bool left = dragHit_ == fhLeft || dragHit_ == fhTopLeft || dragHit_ == fhBottomLeft;
            const bool right = dragHit_ == fhRight || dragHit_ == fhTopRight || dragHit_ == fhBottomRight;
            const bool top = dragHit_ == fhTop || dragHit_ == fhTopLeft || dragHit_ == fhTopRight;
            const bool bottom = dragHit_ == fhBottom || dragHit_ == fhBottomLeft || dragHit_ == fhBottomRight;
            if (left) g.setLeft(std::min(g.left() + d.x(), g.right() + 1 - minSize.width()));
            if (right) g.setRight(std::max(g.right() + d.x(), g.left() + minSize.width() - 1));
            if (top) g.setTop(std::min(g.top() + d.y(), g.bottom() + 1 - minSize.height()));
            if (bottom) g.setBottom(std::max(g.bottom() + d.y(), g.top() + minSize.height() - 1));
        }
        }
        setGeometry(g);
        return;
    }
    const QPoint client = e->position().toPoint() - contentsRect().topLeft();
    const TFloatingHit hit = HitTest(client);
    if (hit == fhClient)
        setHot(false, false);
    else
        setHot(hit == fhClose, hit == fhMinButton);
    setCursor(sizeable_ ? cursorFor(hit) : Qt::ArrowCursor);
}

void TFloatingWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (dragHit_ != fhNowhere) {
        dragHit_ = fhNowhere;
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void TFloatingWindow::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint client = e->position().toPoint() - contentsRect().topLeft();
    const TFloatingHit hit = HitTest(client);
    if (hit != fhClient && hit != fhNowhere) {
        // The bar's double click is reported and goes no further.
        if (OnTitleBarDblClick) OnTitleBarDblClick(this);
        return;
    }
    QWidget::mouseDoubleClickEvent(e);
}

void TFloatingWindow::leaveEvent(QEvent* e)
{
    setHot(false, false);
    QWidget::leaveEvent(e);
}

void TFloatingWindow::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    if (pos() != loadedPos_ && OnChangePos) OnChangePos(this);
}
