#include "components/WinSplit.h"

#include <QMouseEvent>
#include <QRubberBand>
#include <QVariant>
#include <stdexcept>

TAlign ControlAlign(const QWidget* control)
{
    return control ? TAlign(control->property("Align").toInt()) : alNone;
}

void SetControlAlign(QWidget* control, TAlign align)
{
    control->setProperty("Align", int(align));
}

TWinSplit::TWinSplit(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    resize(3, 100);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

TWinSplit::~TWinSplit() = default;

QWidget* TWinSplit::SplitLine() const
{
    return splitting_ ? line_ : nullptr;
}

void TWinSplit::SetTargetControl(QWidget* value)
{
    if (target_) disconnect(target_, &QObject::destroyed, this, nullptr);
    target_ = nullptr;
    align_ = alNone;
    unsetCursor();
    if (!value || value == this) return;
    const TAlign a = ControlAlign(value);
    if (a != alLeft && a != alRight && a != alTop && a != alBottom) {
        if (DesignTime)
            throw std::runtime_error("TargetControl の Align を left, right, top, bottom に設定して下さい。");
        target_ = value; // taken, but a drag never starts
    } else {
        target_ = value;
        align_ = a;
        vertical_ = a == alLeft || a == alRight;
        setCursor(vertical_ ? Qt::SplitHCursor : Qt::SplitVCursor);
    }
    // A target destroyed during a drag ends the drag first.
    connect(value, &QObject::destroyed, this, [this] {
        if (splitting_) {
            splitting_ = false;
            if (line_) line_->hide();
            offset_ = QPoint();
            if (OnEndSplit) OnEndSplit(this);
        }
        target_ = nullptr;
        align_ = alNone;
        unsetCursor();
    });
}

void TWinSplit::SetMinTargetSize(unsigned value)
{
    minTargetSize_ = (maxTargetSize_ != 0 && value >= maxTargetSize_) ? maxTargetSize_ : value;
}

void TWinSplit::SetMaxTargetSize(unsigned value)
{
    maxTargetSize_ = (value != 0 && value <= minTargetSize_) ? minTargetSize_ : value;
}

int TWinSplit::CalcTargetSize(bool& clamped) const
{
    clamped = false;
    if (!target_) return 0;
    long long size = 0;
    switch (align_) {
    case alLeft:
        size = target_->width() + offset_.x();
        break;
    case alRight:
        size = target_->width() - offset_.x();
        break;
    case alTop:
        size = target_->height() + offset_.y();
        break;
    case alBottom:
        size = target_->height() - offset_.y();
        break;
    default:
        return vertical_ ? target_->width() : target_->height();
    }
    if (size < 0 || size < (long long)minTargetSize_) {
        clamped = true;
        return int(minTargetSize_);
    }
    if (maxTargetSize_ != 0 && size > (long long)maxTargetSize_) {
        clamped = true;
        return int(maxTargetSize_);
    }
    return int(size);
}

void TWinSplit::BeginSplit()
{
    // The target's side may have changed since it was set.
    SetTargetControl(target_);
    if (!parentWidget() || !target_) return;
    if (align_ == alNone || (vertical_ != (align_ == alLeft || align_ == alRight))) return;
    if (OnBeginSplit) OnBeginSplit(this);
    splitting_ = true;
    offset_ = QPoint();
    if (!line_) line_ = new QRubberBand(QRubberBand::Line, parentWidget());
    DrawSplitLine();
    line_->show();
    line_->raise();
}

// The line where the bar would be: as wide as the bar, along its whole length.
void TWinSplit::DrawSplitLine()
{
    if (!line_) return;
    const QPoint origin = mapToParent(offset_);
    if (vertical_)
        line_->setGeometry(origin.x(), y(), width(), height());
    else
        line_->setGeometry(x(), origin.y(), width(), height());
}

void TWinSplit::MoveSplit(int x, int y)
{
    if (!splitting_) return;
    if (OnMoveSplit) OnMoveSplit(this);
    if (vertical_)
        offset_.setX(x);
    else
        offset_.setY(y);
    bool clamped = false;
    const int size = CalcTargetSize(clamped);
    if (clamped && target_) {
        // The line stops exactly at the limit, however far the mouse jumped past it.
        switch (align_) {
        case alLeft:
            offset_.setX(size - target_->width());
            break;
        case alRight:
            offset_.setX(target_->width() - size);
            break;
        case alTop:
            offset_.setY(size - target_->height());
            break;
        case alBottom:
            offset_.setY(target_->height() - size);
            break;
        default:
            break;
        }
    }
    DrawSplitLine();
}

void TWinSplit::EndSplit()
{
    if (!splitting_) return;
    splitting_ = false;
    if (line_) line_->hide();
    bool clamped = false;
    const int size = CalcTargetSize(clamped);
    if (target_) {
        if (vertical_)
            target_->setFixedWidth(size);
        else
            target_->setFixedHeight(size);
    }
    offset_ = QPoint();
    if (OnEndSplit) OnEndSplit(this);
}

void TWinSplit::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && e->buttons() == Qt::LeftButton && e->modifiers() == Qt::NoModifier) {
        BeginSplit();
        return;
    }
    QFrame::mousePressEvent(e);
}

void TWinSplit::mouseMoveEvent(QMouseEvent* e)
{
    if (splitting_ && window()) {
        const QPoint p = e->position().toPoint();
        MoveSplit(p.x(), p.y());
        return;
    }
    QFrame::mouseMoveEvent(e);
}

void TWinSplit::mouseReleaseEvent(QMouseEvent* e)
{
    if (splitting_) {
        EndSplit();
        return;
    }
    QFrame::mouseReleaseEvent(e);
}
