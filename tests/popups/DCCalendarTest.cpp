// The month calendar: date steps by key, the mouse, range selection, its cell
// size and what it paints, on a real widget.
#include "popups/DCCalendar.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TDateTime DCCalendarTestD(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// A calendar in a shown window, with its two callbacks writing to lists. changes gets the date
// reported for a change and clicks the date reported on a mouse press, so a test can check how
// often and with what each was called.
struct DCCalendarTestShown {
    QWidget window;
    TDCCalendar* cal;
    QList<TDateTime> changes, clicks;
    explicit DCCalendarTestShown(TDateTime date)
    {
        // The window is the parent and deletes the calendar.
        cal = new TDCCalendar(&window);
        // Set before the callbacks are installed, so the starting date is not counted as a change.
        cal->SetDate(date);
        cal->OnChange = [this](QObject*, TDateTime d) { changes << d; };
        cal->OnCalendarClick = [this](QObject*, TDateTime d) { clicks << d; };
        window.resize(300, 300);
        window.show();
        window.activateWindow();
        cal->setFocus();
        QApplication::processEvents();
    }
    // sendEvent returns after the calendar has handled the key, so the date can be read straight
    // away.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(cal, &e);
    }
    void mouse(QEvent::Type type, QPoint at)
    {
        QMouseEvent e(type, QPointF(at), cal->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cal, &e);
    }
    // Days count from the 1st of the shown month: 0 and below lie in the month before, numbers
    // past the last day in the month after. The point is worked out once, so both events hit the
    // same spot even if the press alters the calendar.
    void click(int day)
    {
        const QPoint at = cal->Grid().DayCell(day).center();
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
    }
};

TEST(DCCalendar, KeySteps)
{
    struct Case {
        const char* name;
        TDateTime from;
        int key;
        Qt::KeyboardModifiers mods;
        TDateTime to;
    };
    // The month and year steps cut the day to the length of the new month, as from 31 January to
    // 29 February 2024, while the arrows count days and cross month ends.
    const Case cases[] = {
        {"31 Jan, Page Down", DCCalendarTestD(2024, 1, 31), Qt::Key_PageDown, Qt::NoModifier,
         DCCalendarTestD(2024, 2, 29)},
        {"31 Mar, Page Up", DCCalendarTestD(2023, 3, 31), Qt::Key_PageUp, Qt::NoModifier,
         DCCalendarTestD(2023, 2, 28)},
        {"29 Feb, Ctrl+Page Up", DCCalendarTestD(2024, 2, 29), Qt::Key_PageUp, Qt::ControlModifier,
         DCCalendarTestD(2023, 2, 28)},
        {"Ctrl+Page Down", DCCalendarTestD(2024, 2, 29), Qt::Key_PageDown, Qt::ControlModifier,
         DCCalendarTestD(2025, 2, 28)},
        {"Home", DCCalendarTestD(2024, 3, 17), Qt::Key_Home, Qt::NoModifier, DCCalendarTestD(2024, 3, 1)},
        {"End", DCCalendarTestD(2024, 2, 17), Qt::Key_End, Qt::NoModifier, DCCalendarTestD(2024, 2, 29)},
        {"Left over the month", DCCalendarTestD(2024, 3, 1), Qt::Key_Left, Qt::NoModifier,
         DCCalendarTestD(2024, 2, 29)},
        {"Right", DCCalendarTestD(2024, 3, 1), Qt::Key_Right, Qt::NoModifier, DCCalendarTestD(2024, 3, 2)},
        {"Up a week", DCCalendarTestD(2024, 3, 5), Qt::Key_Up, Qt::NoModifier, DCCalendarTestD(2024, 2, 27)},
        {"Down a week", DCCalendarTestD(2024, 3, 28), Qt::Key_Down, Qt::NoModifier,
         DCCalendarTestD(2024, 4, 4)},
        {"Alt ignored", DCCalendarTestD(2024, 3, 5), Qt::Key_Right, Qt::AltModifier,
         DCCalendarTestD(2024, 3, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DCCalendarTestShown s(c.from);
        s.key(c.key, c.mods);
        EXPECT_EQ(s.cal->Date(), c.to);
        // A key that moves the date reports it exactly once, even when the month changes with it;
        // an ignored key reports nothing.
        EXPECT_EQ(s.changes.size(), c.from == c.to ? 0 : 1);
    }
}

TEST(DCCalendar, ShiftExtendsARangeWithMultiSelect)
{
    DCCalendarTestShown s(DCCalendarTestD(2024, 3, 10));
    // Without this the Shift key would have no range to extend.
    s.cal->SetMultiSelect(true);
    for (int i = 0; i < 3; ++i)
        s.key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(s.cal->StartDate(), DCCalendarTestD(2024, 3, 10));
    EXPECT_EQ(s.cal->FinishDate(), DCCalendarTestD(2024, 3, 13));
    // Without Shift the range collapses: the moving end goes on from the 13th to the 14th and
    // takes the start with it.
    s.key(Qt::Key_Right);
    EXPECT_EQ(s.cal->StartDate(), DCCalendarTestD(2024, 3, 14));
    EXPECT_EQ(s.cal->FinishDate(), DCCalendarTestD(2024, 3, 14));
    s.cal->SetSelectType(stWorkWeek);
    // The 14th is a Thursday, so the work week runs from Monday the 11th to Friday the 15th.
    EXPECT_EQ(s.cal->StartDate(), DCCalendarTestD(2024, 3, 11));
    EXPECT_EQ(s.cal->FinishDate(), DCCalendarTestD(2024, 3, 15));
}

TEST(DCCalendar, ClickReportsThePressThenTheNewDate)
{
    DCCalendarTestShown s(DCCalendarTestD(2024, 3, 5));
    s.click(20);
    EXPECT_EQ(s.clicks, QList<TDateTime>({DCCalendarTestD(2024, 3, 5)})); // the old date, on the press
    EXPECT_EQ(s.changes, QList<TDateTime>({DCCalendarTestD(2024, 3, 20)}));
    s.click(20); // the current day: no change
    // The press is reported even on the day already chosen; only the change is left out.
    EXPECT_EQ(s.clicks.size(), 2);
    EXPECT_EQ(s.changes.size(), 1);

    // Previous-month days hidden: a click before day 1 changes nothing.
    s.cal->SetOptions(s.cal->Options() & ~unsigned(caShowPrevMonth));
    s.click(0);
    EXPECT_EQ(s.cal->Date(), DCCalendarTestD(2024, 3, 20));
    // The day under the mouse goes back to the current date rather than staying at 0.
    EXPECT_EQ(s.cal->UnderMouseDay(), 20);
    s.cal->SetOptions(s.cal->Options() | caShowPrevMonth);
    s.click(0);
    // The same click now counts: day 0 of March is 29 February, and the calendar moves to that
    // month.
    EXPECT_EQ(s.cal->Date(), DCCalendarTestD(2024, 2, 29));
}

TEST(DCCalendar, FixedSizeGivesTheCells)
{
    DCCalendarTestShown s(DCCalendarTestD(2024, 3, 5));
    // Must be off before the resize: while it is on, the control takes its size from the cells,
    // not the cells from the size.
    s.cal->SetAutoSize(false);
    s.cal->SetOptions(s.cal->Options() | caShowWeekNum);
    s.cal->resize(162, 118);
    // The edge takes 2 pixels and the week-number column makes 8 columns: (162 - 2) / 8 = 20. In
    // height (118 - 2) / 8 = 14, with 4 pixels left over.
    EXPECT_EQ(s.cal->Grid().CellW, 20);
    EXPECT_EQ(s.cal->Grid().CellH, 14);
    s.cal->SetAutoSize(true);
    // Switching it back on drops such leftovers, so the control is again exactly as large as its
    // cells and edge.
    EXPECT_EQ(s.cal->size(), s.cal->Grid().ControlSize());
}

// Looks for one pixel of exactly this colour, so blended pixels at the edges of letters do not
// count. Grid coordinates are used as image pixels, which holds at a device pixel ratio of 1. The
// right and bottom of a QRect are inside it, hence the <=.
bool hasColor(const QImage& image, const QRect& r, const QColor& c)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) == c) return true;
    return false;
}

TEST(DCCalendar, Painting)
{
    QTemporaryDir dir;
    const QString holidays = dir.filePath(QStringLiteral("Holiday.txt"));
    QFile f(holidays);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("2024,3,20,Spring\r\n");
    f.close();
    // Starts on today's date, so the frame to look for is in the cell of the current day.
    DCCalendarTestShown s(Today());
    s.cal->Holidays().Load(holidays);
    s.cal->SetAutoSize(false);
    s.cal->resize(162 + 40, 118 + 40);
    // Replaces the whole set of options. The two for the neighbouring months are left out, so that
    // their days are first checked as blank.
    s.cal->SetOptions(caShowToday | caUseSaturdayColor | caUseSundayColor | caUseHolidayColor |
                      caShowWeekNum);
    // Each part gets a colour of its own, so finding a colour in a cell tells which rule painted
    // it.
    s.cal->SetColor(TDCCalendar::ciTitleBack, QColor(1, 2, 3));
    s.cal->SetColor(TDCCalendar::ciToday, QColor(200, 0, 100));
    s.cal->SetColor(TDCCalendar::ciSaturday, QColor(0, 0, 250));
    s.cal->SetColor(TDCCalendar::ciSunday, QColor(250, 0, 0));
    s.cal->SetColor(TDCCalendar::ciHoliday, QColor(0, 160, 0));
    s.cal->SetColor(TDCCalendar::ciOtherMonth, QColor(120, 120, 0));
    // Today's frame.
    QImage image = s.cal->grab().toImage();
    // A reference to the calendar's own grid: the cells used below must follow when the date, and
    // with it the offset of the 1st, changes.
    const TCalendarGrid& g = s.cal->Grid();
    // Three pixels in from the cell's corner, to meet the title's background and not its text.
    EXPECT_EQ(image.pixelColor(g.Cell(3, 0).topLeft() + QPoint(3, 3)), QColor(1, 2, 3));
    EXPECT_TRUE(hasColor(image, g.DayCell(s.cal->Day()), QColor(200, 0, 100)));

    // March 2024: Saturday the 2nd, Sunday the 3rd, the holiday on Wednesday the
    // 20th; the date itself on the 5th, so the others are unselected.
    s.cal->SetDate(DCCalendarTestD(2024, 3, 5));
    image = s.cal->grab().toImage();
    EXPECT_TRUE(hasColor(image, g.DayCell(2), QColor(0, 0, 250)));
    EXPECT_TRUE(hasColor(image, g.DayCell(3), QColor(250, 0, 0)));
    EXPECT_TRUE(hasColor(image, g.DayCell(20), QColor(0, 160, 0)));
    // The 21st is a plain Thursday, which shows that the holiday colour stays in its own cell.
    EXPECT_FALSE(hasColor(image, g.DayCell(21), QColor(0, 160, 0)));
    // Neighbour months off: blank; on: in their colour.
    EXPECT_FALSE(hasColor(image, g.DayCell(0), QColor(120, 120, 0)));
    s.cal->SetOptions(s.cal->Options() | caShowPrevMonth | caShowNextMonth);
    image = s.cal->grab().toImage();
    EXPECT_TRUE(hasColor(image, g.DayCell(0), QColor(120, 120, 0)));
    // March has 31 days, so day 35 is 4 April, in the last week row.
    EXPECT_TRUE(hasColor(image, g.DayCell(35), QColor(120, 120, 0)));
    // December 2000: the sixth week row is numbered 54 and shows 2 in the neighbour colour.
    s.cal->SetDate(DCCalendarTestD(2000, 12, 5));
    image = s.cal->grab().toImage();
    // The week rows start at grid row 2, so the sixth is row 7. The fifth, row 6, keeps its own
    // number 53 and so must not use the neighbour colour.
    EXPECT_TRUE(hasColor(image, g.Cell(-1, 7), QColor(120, 120, 0)));
    EXPECT_FALSE(hasColor(image, g.Cell(-1, 6), QColor(120, 120, 0)));
}

} // namespace

namespace {

// Keys for the modal dialog once it runs, then a look at where it was.
struct DialogDriver {
    // The driver must outlive the call to Execute, because the timer's function works through its
    // pointer.
    TDCCalendar* cal;
    QList<int> keys;
    QPoint shownAt;
    // Call it before Execute, which does not return until the dialog ends. The zero timer waits in
    // the event queue and fires once the dialog's own loop is running.
    void start()
    {
        QTimer::singleShot(0, [this] {
            QDialog* form = cal->PopupFormWindow();
            // With no dialog open the keys are not sent, and shownAt stays at 0, 0.
            if (!form) return;
            // Read before the keys, as the last of them closes the dialog.
            shownAt = form->pos();
            for (int k : keys) {
                QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
                QApplication::sendEvent(cal, &e);
            }
        });
    }
};

TEST(DCCalendar, ExecuteAsAModalDialog)
{
    DCCalendarTestShown s(DCCalendarTestD(2024, 3, 5));
    // Execute moves the calendar into the dialog, so its place, parent and edge are compared
    // afterwards with what they were before.
    const QRect before = s.cal->geometry();
    DialogDriver d{s.cal, {Qt::Key_Right, Qt::Key_Return}, {}};
    d.start();
    EXPECT_TRUE(s.cal->Execute(40, 50));
    EXPECT_EQ(d.shownAt, QPoint(40, 50));
    EXPECT_EQ(s.cal->Date(), DCCalendarTestD(2024, 3, 6));
    EXPECT_EQ(s.cal->parentWidget(), &s.window); // given back
    EXPECT_EQ(s.cal->geometry(), before);
    EXPECT_EQ(s.cal->EdgeDepth(), 1);

    // The two steps reach 8 March before Esc, so getting the 6th back shows a real restore.
    DialogDriver esc{s.cal, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Escape}, {}};
    esc.start();
    // A position far off the screen is pulled back until the dialog sits in the bottom right
    // corner.
    EXPECT_FALSE(s.cal->Execute(100000, 100000));
    EXPECT_EQ(s.cal->Date(), DCCalendarTestD(2024, 3, 6)); // restored
    // QRect's right() is left + width - 1, hence the + 1 below: on a screen 1920 wide starting at
    // 0 it is 1919, and a calendar 162 wide gives x = 1920 - 162 = 1758.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The dialog is the calendar without its edge inside a one-pixel border: as wide
    // and high as the calendar in its form.
    EXPECT_EQ(esc.shownAt,
              QPoint(screen.right() + 1 - s.cal->width(), screen.bottom() + 1 - s.cal->height()));
}

} // namespace
