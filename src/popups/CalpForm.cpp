/*
 * Joins a month calendar and an optional today line into one borderless window that reports to its
 * owner by posted messages. The constructor builds the children and lets the settings file adjust
 * the calendar; the first show puts in the caller's date. A changed date posts
 * WM_POPUP_DATE_CHANGED, while a day press, Enter, End, a click on the today line or a loss of
 * activation posts WM_POPUP_DATE_DONE. Keys reach FormKeyDown both through the event filter on the
 * calendar and through the window's own event().
 */
#include "popups/CalpForm.h"

#include "components/Kalu32Loader.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using zelvar::platform::PostMessage;

// With a one-pixel pen drawRect reaches one pixel past its size, to x 16 and y 11, the last row of
// the picture. The dots fall on x 5, 8, 11, 14 and y 6, 8, 10.
QPixmap TodayPicture()
{
    QPixmap pixmap(20, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 13, 10);
    p.fillRect(4, 2, 12, 3, QColor(0xC0, 0, 0)); // the page's top band
    p.setPen(Qt::black);
    for (int x = 5; x < 16; x += 3)
        for (int y = 6; y < 11; y += 2)
            p.drawPoint(x, y);
    return pixmap;
}

// The window has no parent, so the owner does not delete it, and closing it keeps the object for
// another show.
TCalpForm::TCalpForm(QObject* owner, TDateTime date)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint), owner_(owner), initialDate_(date)
{
    setObjectName(QStringLiteral("CalpForm"));
    setWindowTitle(QStringLiteral("カレンダー"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFixedSize(162 + 2, 143 + 2);
    QFont formFont(QStringLiteral("Noto Sans CJK JP"));
    formFont.setPixelSize(12);
    setFont(formFont);

    Calendar = new TDCCalendar(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setCursor(Qt::PointingHandCursor);
    Calendar->SetAutoSize(false);
    Calendar->setGeometry(1, 1, 162, 118);
    // These colours and the options below are starting values: Loaded() replaces them when a
    // Calendar.xml is found, so it has to come after them.
    Calendar->SetColor(TDCCalendar::ciSelFont, Qt::black);
    Calendar->SetColor(TDCCalendar::ciTitleFont, QApplication::palette().color(QPalette::Base));
    Calendar->SetColor(TDCCalendar::ciTitleBack, Qt::black);
    Calendar->SetColor(TDCCalendar::ciToday, Qt::red);
    Calendar->SetOptions(caDrawFocus | caShowPrevMonth | caShowNextMonth | caShowToday | caShowWeekNum |
                         caUseSaturdayColor | caUseSundayColor | caUseHolidayColor);
    Calendar->SetFontColor(Qt::black);
    Calendar->SetDate(EncodeDate(2017, 1, 7)); // the designed date
    Calendar->Loaded();
    Calendar->installEventFilter(this);

    pnlToday = new QFrame(this);
    pnlToday->setObjectName(QStringLiteral("pnlToday"));
    pnlToday->setGeometry(1, 1 + 143 - 25, 162, 25);
    pnlToday->hide();
    Image1 = new QLabel(pnlToday);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(6, 7, 20, 12);
    Image1->setPixmap(TodayPicture());
    lblToday = new QLabel(pnlToday);
    lblToday->setObjectName(QStringLiteral("lblToday"));
    QFont bold = font();
    bold.setBold(true);
    lblToday->setFont(bold);
    lblToday->setCursor(Qt::PointingHandCursor);
    lblToday->move(38, 7);
    lblToday->installEventFilter(this);

    // Connected last, so the dates set during construction post nothing to the owner.
    Calendar->OnChange = [this](QObject*, TDateTime) { CalendarChange(); };
    Calendar->OnCalendarClick = [this](QObject*, TDateTime) { CalendarCalendarClick(); };
}

void TCalpForm::post(unsigned msg)
{
    if (owner_) PostMessage(owner_, msg);
}

void TCalpForm::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // The caller's date is put in at the first show; a window hidden and shown again keeps the
    // date chosen in it.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TCalpForm::FormShow()
{
    Calendar->SetDate(initialDate_);
    ShowToday();
    Calendar->setFocus();
}

void TCalpForm::ShowToday()
{
    pnlToday->hide();
    if (Calendar->Options() & caShowToday) {
        pnlToday->show();
        lblToday->setText(QStringLiteral("今日：") + FormatDateTime(QStringLiteral("yyyy/mm/dd"), Today()));
        lblToday->adjustSize();
        Calendar->setGeometry(1, 1, 162, 118);
    } else {
        Calendar->setGeometry(1, 1, 162, 143);
    }
}

void TCalpForm::CalendarChange()
{
    post(WM_POPUP_DATE_CHANGED);
}

void TCalpForm::CalendarCalendarClick()
{
    post(WM_POPUP_DATE_DONE);
}

void TCalpForm::lblTodayClick()
{
    // SetDate posts the change message through OnChange, ahead of the done message below.
    Calendar->SetDate(Now());
    CalendarCalendarClick();
}

bool TCalpForm::FormKeyDown(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        post(WM_POPUP_CANCELLED);
        post(WM_POPUP_DATE_DONE);
        return true;
    }
    // The keypad flag is not in the mask, so End on the keypad counts as unmodified. Shift+End and
    // Ctrl+End are not taken here and go on to the calendar.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_Return || key == Qt::Key_Enter ||
        (key == Qt::Key_End && (mods == Qt::NoModifier || mods == Qt::AltModifier))) {
        post(WM_POPUP_DATE_DONE);
        return true;
    }
    return false;
}

bool TCalpForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Calendar && event->type() == QEvent::KeyPress &&
        FormKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    // The label is clicked as a button is: pressed, then released over it.
    if (watched == lblToday &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // A double click counts once: its second press arrives as MouseButtonDblClick, which is
        // not caught here, so the release after it finds todayPressed_ false.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            todayPressed_ = true;
        } else if (todayPressed_) {
            todayPressed_ = false;
            if (lblToday->rect().contains(mouse->position().toPoint())) lblTodayClick();
        }
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

bool TCalpForm::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event))) return true;
    // The calendar's own month selector is part of the pop-up.
    if (event->type() == QEvent::WindowDeactivate && isVisible() && !hiding_ && !Calendar->PopupVisible()) {
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
        post(WM_POPUP_DATE_DONE);
    }
    return QFrame::event(event);
}

void TCalpForm::setVisible(bool visible)
{
    // Hiding the active pop-up deactivates it; that is no loss of activation.
    hiding_ = !visible;
    // hide() ends up here too. A deactivation sent during this call finds hiding_ set; the flag is
    // cleared afterwards so that a later one counts again.
    QFrame::setVisible(visible);
    hiding_ = false;
}
