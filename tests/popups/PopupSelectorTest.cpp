// The calendar's month selector on a shown calendar.
#include "LayoutCheck.h"
#include "popups/DCCalendar.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Runs the month selector of a calendar that is really shown, with a second window beside it for
// presses outside. Keys are sent to the calendar even while the selector is open, whereas mouse
// events go to whichever widget a test names. The selector keeps a date of its own, and tests
// compare it with the calendar's date to tell a month merely looked at from one taken. The form
// counts the calendar's changes from after its first date is set.
struct PopupSelectorTestShown {
    QWidget window;
    QWidget other;
    TDCCalendar* cal;
    int changes = 0;
    explicit PopupSelectorTestShown(TDateTime date)
    {
        cal = new TDCCalendar(&window);
        cal->SetDate(date);
        cal->OnChange = [this](QObject*, TDateTime) { ++changes; };
        window.resize(300, 300);
        window.show();
        window.activateWindow();
        other.setGeometry(600, 600, 50, 50);
        other.show();
        // Showing the second window may take the activation, so it is claimed back before the
        // calendar gets the focus.
        window.activateWindow();
        cal->setFocus();
        QApplication::processEvents();
    }
    void key(int k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(cal, &e);
        QApplication::processEvents();
    }
    static void mouse(QWidget* w, QEvent::Type type, QPoint at)
    {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    }
};

TEST(MonthSelector, KeysStepAndEnterTakesTheMonthWithTheDayCut)
{
    PopupSelectorTestShown s(EncodeDate(2024, 3, 31));
    s.key(Qt::Key_F2);
    ASSERT_TRUE(s.cal->PopupVisible());
    TPopupSelector* sel = s.cal->Popup();
    EXPECT_TRUE(sel->isVisible());
    EXPECT_EQ(sel->Date(), EncodeDate(2024, 3, 31));
    s.key(Qt::Key_PageDown); // +4
    s.key(Qt::Key_Up);       // -1
    s.key(Qt::Key_PageUp);   // -4
    // From March the steps +4, -1 and -4 add up to one month back. February 2024 has no 31st, so
    // the day is cut to the 29th.
    EXPECT_EQ(sel->Date(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(s.cal->Date(), EncodeDate(2024, 3, 31)); // not yet taken
    s.key(Qt::Key_Return);
    EXPECT_FALSE(s.cal->PopupVisible());
    EXPECT_FALSE(sel->isVisible());
    EXPECT_EQ(s.cal->Date(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(s.changes, 1);
    // Esc closes without change.
    s.key(Qt::Key_F2);
    s.key(Qt::Key_Down);
    s.key(Qt::Key_Escape);
    EXPECT_FALSE(s.cal->PopupVisible());
    EXPECT_EQ(s.cal->Date(), EncodeDate(2024, 2, 29));
}

TEST(MonthSelector, PressesOnTheListAndOutside)
{
    PopupSelectorTestShown s(EncodeDate(2024, 6, 15));
    // A press on the title row opens it, centred over the title.
    const QRect title = s.cal->Grid().Cell(0, 0);
    PopupSelectorTestShown::mouse(s.cal, QEvent::MouseButtonPress, title.center());
    PopupSelectorTestShown::mouse(s.cal, QEvent::MouseButtonRelease, title.center());
    ASSERT_TRUE(s.cal->PopupVisible());
    TPopupSelector* sel = s.cal->Popup();
    // The top row: three months back, the pointer three rows down.
    QCursor::setPos(sel->mapToGlobal(QPoint(10, 5)));
    const QPoint before = QCursor::pos();
    PopupSelectorTestShown::mouse(sel, QEvent::MouseButtonPress, QPoint(10, 5));
    EXPECT_EQ(sel->Date(), EncodeDate(2024, 3, 15));
    EXPECT_EQ(QCursor::pos() - before, QPoint(0, 3 * sel->MonthHeight()));
    // Released on the list: taken.
    PopupSelectorTestShown::mouse(sel, QEvent::MouseButtonRelease, QPoint(10, 3 * sel->MonthHeight() + 5));
    EXPECT_FALSE(s.cal->PopupVisible());
    EXPECT_EQ(s.cal->Date(), EncodeDate(2024, 3, 15));

    // A press elsewhere closes it without change.
    s.key(Qt::Key_F2);
    // Moves the selector off March, so a press outside that wrongly took the month would show in
    // the calendar's date.
    s.key(Qt::Key_Down);
    ASSERT_TRUE(s.cal->PopupVisible());
    PopupSelectorTestShown::mouse(&s.other, QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_FALSE(s.cal->PopupVisible());
    EXPECT_EQ(s.cal->Date(), EncodeDate(2024, 3, 15));
}

TEST(MonthSelector, ThumbHeldAtTheBottomRunsAYearAtATime)
{
    PopupSelectorTestShown s(EncodeDate(2024, 1, 31));
    s.key(Qt::Key_F2);
    TPopupSelector* sel = s.cal->Popup();
    TDCMSelScrollBar* bar = sel->ScrollBar();
    // Marks the thumb as held before moving it, as a drag would; the date goes on stepping for as
    // long as it is held.
    bar->setSliderDown(true);
    bar->setSliderPosition(6); // the thumb at the bottom end
    EXPECT_EQ(sel->TrackDelta(), 12);
    QElapsedTimer t;
    t.start();
    // Runs until the date reaches 2026 and gives up after 60 seconds, so a timer that never fires
    // fails the test and does not hang it.
    while (sel->Date() < EncodeDate(2026, 1, 1) && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(sel->Date(), EncodeDate(2026, 1, 31)); // two ticks or more
    // Day 0 of the date type is 30 December 1899, so adding the whole days to it gives the
    // calendar year.
    const int years = QDate(1899, 12, 30).addDays(qint64(sel->Date())).year() - 2024;
    // Adding the same number of years in one step must give the same date, which shows that no
    // tick moved by single months.
    EXPECT_EQ(sel->Date(), IncCalendarYears(EncodeDate(2024, 1, 31), years)); // whole years only
    bar->setSliderDown(false);
    QApplication::processEvents();
    // Letting go returns the thumb to 3, the middle of its range, where it no longer steps.
    EXPECT_EQ(bar->value(), 3);
    const TDateTime stopped = sel->Date();
    t.restart();
    // Keeps events running for 300 ms, so a step timer still active after the release would move
    // the date and be noticed.
    while (t.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(sel->Date(), stopped);
    // A line step springs back to the middle too.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QApplication::processEvents();
    EXPECT_EQ(sel->Date(), IncCalendarMonths(stopped, 1));
    EXPECT_EQ(bar->value(), 3);
}

TEST(MonthSelector, Screenshot)
{
    // A default-constructed locale is a copy of the current default, kept to be put back at the
    // end.
    const QLocale saved;
    // Set before the calendar is built, so that its texts are Japanese from the start.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    {
        // The inner block destroys the windows before the locale changes back.
        PopupSelectorTestShown s(EncodeDate(2024, 3, 5));
        s.cal->SetOptions(s.cal->Options() | caShowWeekNum);
        s.key(Qt::Key_F2);
        TPopupSelector* sel = s.cal->Popup();
        ASSERT_TRUE(sel->isVisible());
        EXPECT_TRUE(zelvar::test::findClippedTexts(sel).isEmpty());
        EXPECT_FALSE(zelvar::test::saveScreenshot(sel, QStringLiteral("MonthSelector")).isEmpty());
        s.key(Qt::Key_Escape);
    }
    QLocale::setDefault(saved);
}

} // namespace
