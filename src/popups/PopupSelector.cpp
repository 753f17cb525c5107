/*
 * Shows seven months in a column, the month of FDate in the middle, beside a scroll bar that acts
 * as a spring-loaded speed lever rather than a position. Row presses, scroll bar actions and the
 * drag timer all end in Step, which shifts FDate by whole months and repaints. Show measures and
 * centres the list before starting an application-wide event filter; Hide takes the filter away
 * and stops the timer. The outcome leaves through OnCloseUp, and closing the window is left to
 * whoever handles it.
 */
#include "popups/PopupSelector.h"

#include "popups/CalendarDates.h"

#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>

// The seven positions 0 to 6 are the indexes trackAt looks up, with 3 as the resting middle.
TDCMSelScrollBar::TDCMSelScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("ScrollBar"));
    setFocusPolicy(Qt::NoFocus);
    setRange(0, 6);
    setValue(3);
    setSingleStep(1);
    setPageStep(2);
}

// The calendar must not be null here, since its font is read at once. The window refuses focus, so
// the keyboard stays where it was. As the paint is declared opaque, the rows and the scroll bar
// together have to cover the whole area.
TPopupSelector::TPopupSelector(QWidget* calendar)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), calendar_(calendar)
{
    setObjectName(QStringLiteral("PopupSelector"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(calendar->font());
    FScrollBar = new TDCMSelScrollBar(this);
    connect(FScrollBar, &QAbstractSlider::actionTriggered, this, &TPopupSelector::scrollAction);
    connect(FScrollBar, &QAbstractSlider::sliderMoved, this, &TPopupSelector::trackAt);
    connect(FScrollBar, &QAbstractSlider::sliderReleased, this, [this] {
        FTimer.stop();
        FTrackDelta = 0;
        // Neither connected signal fires on setValue while the slider is up, so recentring causes
        // no step.
        FScrollBar->setValue(3);
    });
    connect(&FTimer, &QTimer::timeout, this, [this] { Step(FTrackDelta); });
    move(1000, 1000);
    ComputeBounds();
}

TPopupSelector::~TPopupSelector()
{
    qApp->removeEventFilter(this);
}

QString TPopupSelector::monthText(TDateTime d) const
{
    // Dates count days from 30 December 1899, and floor drops the time of day: 2.75 gives day 2, 1
    // January 1900.
    const QDate date = QDate(1899, 12, 30).addDays(qint64(std::floor(d)));
    return QStringLiteral("%1 %2")
        .arg(QLocale().monthName(date.month(), QLocale::LongFormat))
        .arg(date.year());
}

void TPopupSelector::ComputeBounds()
{
    if (calendar_) setFont(calendar_->font());
    const QFontMetrics fm(font());
    const QString widest = QStringLiteral("%1 %2").arg(QLocale().monthName(9, QLocale::LongFormat)).arg(2000);
    FMonthWidth = fm.horizontalAdvance(widest) + 16;
    FMonthHeight = fm.height() + 4;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    setFixedSize(FMonthWidth + bar, 7 * FMonthHeight);
    FScrollBar->setGeometry(FMonthWidth, 0, bar, 7 * FMonthHeight);
}

void TPopupSelector::SetDate(TDateTime value)
{
    if (value == FDate) return;
    FDate = value;
    update();
}

void TPopupSelector::Step(int n)
{
    if (n == 0) return;
    FDate = IncCalendarMonths(FDate, n);
    update();
}

void TPopupSelector::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Index 0 is the row background, 1 its text, 2 and 3 the same for the middle row; the palette
    // serves when Colors is unset.
    const auto color = [this](int which) {
        if (Colors) return Colors(which);
        const QPalette pal = palette();
        const QPalette::ColorRole roles[] = {QPalette::Base, QPalette::Text, QPalette::Highlight,
                                             QPalette::HighlightedText};
        return pal.color(roles[which]);
    };
    for (int i = -3; i <= 3; ++i) {
        const QRect row(0, (i + 3) * FMonthHeight, FMonthWidth, FMonthHeight);
        if (!row.intersects(event->rect())) continue;
        p.fillRect(row, color(i == 0 ? 2 : 0));
        p.setPen(color(i == 0 ? 3 : 1));
        p.drawText(row, Qt::AlignCenter, monthText(IncCalendarMonths(FDate, i)));
    }
}

void TPopupSelector::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    if (pos.x() >= FMonthWidth) return;
    // With 20-pixel rows, a press at y 110 gives row 5: the date moves 2 months on and the pointer
    // 40 pixels up, onto the middle row. Releasing there accepts the month that was pressed.
    const int r = (pos.y() - 1) / FMonthHeight;
    // The pointer stays over the same row while the list scrolls under it.
    QCursor::setPos(QCursor::pos() - QPoint(0, (r - 3) * FMonthHeight));
    Step(r - 3);
}

void TPopupSelector::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    DoCloseUp(QRect(0, 0, FMonthWidth, 7 * FMonthHeight).contains(pos));
}

void TPopupSelector::DoCloseUp(bool Accept)
{
    if (OnCloseUp) OnCloseUp(Accept);
}

void TPopupSelector::scrollAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        Step(-1);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        Step(1);
        break;
    case QAbstractSlider::SliderPageStepSub:
        Step(-4);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        Step(4);
        break;
    // Drag movements end here, so the thumb is not pulled back while it is held.
    default:
        return;
    }
    // The thumb springs back to the middle after every step.
    QMetaObject::invokeMethod(
        FScrollBar, [this] { FScrollBar->setValue(3); }, Qt::QueuedConnection);
}

// The further the thumb is from the middle, the larger and faster the steps: position 0 goes back
// 12 months every 100 ms, position 4 forward one month every 200 ms. Holding the thumb still keeps
// the list running.
void TPopupSelector::trackAt(int position)
{
    static const int deltas[] = {-12, -4, -1, 0, 1, 4, 12};
    static const int intervals[] = {100, 150, 200, 0, 200, 150, 100};
    const int i = std::clamp(position, 0, 6);
    FTrackDelta = deltas[i];
    if (FTrackDelta == 0) {
        FTimer.stop();
        return;
    }
    FTimer.start(intervals[i]);
}

void TPopupSelector::Show(const QRect& alignTo)
{
    ComputeBounds();
    const QPoint origin = calendar_ ? calendar_->mapToGlobal(QPoint(0, 0)) : QPoint();
    // alignTo is in calendar coordinates. With the calendar at 100, alignTo from 50 and 80 wide,
    // and a list 120 wide, x is 100 + 60 / 2 = 130, so both centres fall on 190.
    const int x = origin.x() + (alignTo.left() + alignTo.left() + alignTo.width() - width()) / 2;
    const int y = origin.y() + (alignTo.top() + alignTo.top() + alignTo.height() - height()) / 2;
    move(std::max(0, x), std::max(0, y));
    show();
    // A press outside the list and its calendar closes it.
    qApp->installEventFilter(this);
}

void TPopupSelector::Hide()
{
    qApp->removeEventFilter(this);
    FTimer.stop();
    hide();
}

bool TPopupSelector::eventFilter(QObject* watched, QEvent* event)
{
    // Global coordinates are compared because the event may belong to any widget. The event is
    // passed on afterwards, so the press still reaches its target.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
        isVisible() && watched->isWidgetType()) {
        const auto* m = static_cast<QMouseEvent*>(event);
        const QPoint global = m->globalPosition().toPoint();
        const bool inList = frameGeometry().contains(global);
        const bool inCalendar =
            calendar_ && QRect(calendar_->mapToGlobal(QPoint(0, 0)), calendar_->size()).contains(global);
        if (m->button() == Qt::LeftButton && !inList && !inCalendar) DoCloseUp(false);
    }
    return QWidget::eventFilter(watched, event);
}
