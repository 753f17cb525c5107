#include "components/WindowHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindowStateChangeEvent>

// --- TPopupPanel -------------------------------------------------------------------

TPopupPanel::TPopupPanel(QWidget* parent) : QFrame(parent), home_(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    hide();
}

TPopupPanel::~TPopupPanel()
{
    if (host_) {
        host_->removeEventFilter(this);
        host_->deleteLater();
    }
}

void TPopupPanel::Popup(int x, int y)
{
    if (!host_) {
        host_ = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        host_->setAttribute(Qt::WA_DeleteOnClose, false);
        host_->setAutoFillBackground(true);
        host_->setBackgroundRole(QPalette::Button);
        host_->installEventFilter(this);
    }
    host_->setFont(font());
    host_->resize(size());
    host_->move(x, y);
    if (!home_) home_ = parentWidget();
    setParent(host_);
    move(0, 0);
    show();
    shown_ = true;
    host_->show();
    host_->activateWindow();
    DoPopup();
}

void TPopupPanel::ClosePopup()
{
    shown_ = false;
    hide();
    setParent(home_);
    hide();
    if (host_) {
        QWidget* host = host_;
        host_ = nullptr;
        host->removeEventFilter(this);
        host->hide();
        host->deleteLater();
        DoPopDown();
    }
}

void TPopupPanel::DoPopup()
{
    if (OnPopup) OnPopup(this);
}

void TPopupPanel::DoPopDown()
{
    if (OnPopDown) OnPopDown(this);
}

void TPopupPanel::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    if (host_) host_->resize(size());
    if (OnResize) OnResize(this);
}

// The host closes the pop-up when it loses activation, is closed (a click outside)
// or gets Esc from any control of the panel.
bool TPopupPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && shown_)
                QTimer::singleShot(0, this, [this] { ClosePopup(); });
            break;
        case QEvent::WindowDeactivate:
        case QEvent::Close:
        case QEvent::Hide:
            if (shown_)
                QTimer::singleShot(0, this, [this] {
                    if (shown_) ClosePopup();
                });
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// --- TMinMax -----------------------------------------------------------------------

TMinMax::TMinMax(QWidget* owner) : QObject(owner), owner_(owner ? owner->window() : nullptr)
{
    const int frame = 4; // the sizing frame of a window
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
    MaximizedLeft = MaximizedTop = -frame;
    MaximizedWidth = screenSize.width() + 2 * frame;
    MaximizedHeight = screenSize.height() + 2 * frame;
    MinTrackWidth = 112;
    MinTrackHeight = 27;
    MaxTrackWidth = MaximizedWidth;
    MaxTrackHeight = MaximizedHeight;
    if (owner_) {
        originalMin_ = owner_->minimumSize();
        originalMax_ = owner_->maximumSize();
        owner_->installEventFilter(this);
    }
}

void TMinMax::SetActive(bool v)
{
    active_ = v;
    Apply();
}

void TMinMax::SetChanges(TMinMaxChanges v)
{
    changes_ = v;
    Apply();
}

TMinMaxInfo TMinMax::info() const
{
    TMinMaxInfo i;
    i.maxSize = QSize(changes_ & mmMaximizedWidth ? MaximizedWidth : -1,
                      changes_ & mmMaximizedHeight ? MaximizedHeight : -1);
    i.maxPosition = QPoint(changes_ & mmMaximizedLeft ? MaximizedLeft : INT_MIN,
                           changes_ & mmMaximizedTop ? MaximizedTop : INT_MIN);
    i.minTrackSize = QSize(changes_ & mmMinTrackWidth ? MinTrackWidth : originalMin_.width(),
                           changes_ & mmMinTrackHeight ? MinTrackHeight : originalMin_.height());
    i.maxTrackSize = QSize(changes_ & mmMaxTrackWidth ? MaxTrackWidth : originalMax_.width(),
                           changes_ & mmMaxTrackHeight ? MaxTrackHeight : originalMax_.height());
    return i;
}

void TMinMax::Apply()
{
    if (!owner_) return;
    if (!active_) {
        owner_->setMinimumSize(originalMin_);
        owner_->setMaximumSize(originalMax_);
        return;
    }
    TMinMaxInfo i = info();
    if (OnBeforeResize) OnBeforeResize(this, i);
    owner_->setMinimumSize(i.minTrackSize);
    owner_->setMaximumSize(i.maxTrackSize);
}

bool TMinMax::eventFilter(QObject* watched, QEvent* event)
{
    // A maximised window takes the maximised rectangle of Changes.
    if (watched == owner_ && active_ && event->type() == QEvent::WindowStateChange && owner_->isMaximized() &&
        (changes_ & (mmMaximizedWidth | mmMaximizedHeight | mmMaximizedLeft | mmMaximizedTop))) {
        TMinMaxInfo i = info();
        if (OnBeforeResize) OnBeforeResize(this, i);
        QRect g = owner_->geometry();
        if (i.maxPosition.x() != INT_MIN) g.moveLeft(i.maxPosition.x());
        if (i.maxPosition.y() != INT_MIN) g.moveTop(i.maxPosition.y());
        if (i.maxSize.width() >= 0) g.setWidth(i.maxSize.width());
        if (i.maxSize.height() >= 0) g.setHeight(i.maxSize.height());
        QPointer<QWidget> w = owner_;
        QTimer::singleShot(0, this, [w, g] {
            if (w) w->setGeometry(g);
        });
    }
    return QObject::eventFilter(watched, event);
}
