// What the month calendar repaints when its date or the day under the mouse changes, and
// where it puts the pointer while a range is dragged, on a real widget.
#include "popups/DCCalendar.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <functional>
#include <gtest/gtest.h>

namespace {

TDateTime DCCalendarRepaintTestD(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Collects the regions of the paint events a widget receives.
struct PaintRecorder : QObject {
    QRegion painted;
    int events = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(e)->region();
            ++events;
        }
        return false;
    }
};

struct DCCalendarRepaintTestShown {
    QWidget window;
    TDCCalendar* cal;
    PaintRecorder recorder;
    explicit DCCalendarRepaintTestShown(TDateTime date)
    {
        cal = new TDCCalendar(&window);
        cal->SetDate(date);
        window.resize(300, 300);
        window.show();
        window.activateWindow();
        cal->setFocus();
        QApplication::processEvents();
        cal->installEventFilter(&recorder);
    }
    // Lets pending paints happen and answers what they covered.
    QRegion paintedBy(const std::function<void()>& change)
    {
        QApplication::processEvents();
        recorder.painted = QRegion();
        recorder.events = 0;
        change();
        QApplication::processEvents();
        return recorder.painted;
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(cal, &e);
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(at), cal->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(cal, &e);
    }
    // The week row of a day of the shown month, across the week number column.
    QRect row(int day) const
    {
        const TCalendarGrid& g = cal->Grid();
        const QRect cell = g.DayCell(day);
        return QRect(QPoint(g.Cell(-1, 2).left(), cell.top()), QPoint(g.Cell(6, 2).right(), cell.bottom()));
    }
};

} // namespace

TEST(DCCalendarRepaint, OnlyTheChangedCellsWithinAMonth)
{
    // March 2024 begins on a Friday: the 5th and 6th share a row, the 13th is a row lower
    DCCalendarRepaintTestShown s(DCCalendarRepaintTestD(2024, 3, 5));
    struct Case {
        const char* name;
        int key;
        std::vector<int> rows; // days whose rows are repainted
    } cases[] = {
        {"a day to the right, same row", Qt::Key_Right, {5, 6}},
        {"a week down", Qt::Key_Down, {6, 13}},
        {"back to the 1st", Qt::Key_Home, {13, 1}},
    };
    for (const Case& c : cases) {
        const QRegion painted = s.paintedBy([&] { s.key(c.key); });
        QRegion expected;
        for (int day : c.rows)
            expected += s.row(day);
        expected &= s.cal->rect(); // Qt keeps an update within the widget
        EXPECT_GT(s.recorder.events, 0) << c.name;
        EXPECT_TRUE(painted.subtracted(expected).isEmpty()) << c.name << ": painted outside the changed rows";
        EXPECT_TRUE(expected.subtracted(painted).isEmpty()) << c.name << ": a changed row not painted";
        const TCalendarGrid& g = s.cal->Grid();
        EXPECT_FALSE(painted.intersects(g.Cell(0, 0))) << c.name << ": the title repainted";
        EXPECT_FALSE(painted.intersects(g.DayCell(27))) << c.name << ": an unchanged row repainted";
    }
    // a new month: the whole control
    const QRegion month = s.paintedBy([&] { s.key(Qt::Key_PageDown); });
    EXPECT_TRUE(QRegion(s.cal->rect()).subtracted(month).isEmpty());
    // nothing changed, nothing painted
    s.paintedBy([&] { s.cal->SetDate(s.cal->Date()); });
    EXPECT_EQ(s.recorder.events, 0);
}

TEST(DCCalendarRepaint, TheDayUnderThePressedMouseRepaintsItsCellsOnly)
{
    DCCalendarRepaintTestShown s(DCCalendarRepaintTestD(2024, 3, 5));
    const TCalendarGrid& g = s.cal->Grid();
    s.paintedBy([&] { s.mouse(QEvent::MouseButtonPress, g.DayCell(12).center(), Qt::LeftButton); });
    const QRegion painted =
        s.paintedBy([&] { s.mouse(QEvent::MouseMove, g.DayCell(20).center(), Qt::LeftButton); });
    const QRegion expected = QRegion(g.DayCell(12)) + g.DayCell(20);
    EXPECT_TRUE(painted.subtracted(expected).isEmpty());
    EXPECT_TRUE(expected.subtracted(painted).isEmpty());
    s.mouse(QEvent::MouseButtonRelease, g.DayCell(20).center(), Qt::NoButton);
    EXPECT_EQ(s.cal->Date(), DCCalendarRepaintTestD(2024, 3, 20));
}

TEST(DCCalendarRepaint, ARangeDragPutsThePointerOnTheDay)
{
    DCCalendarRepaintTestShown s(DCCalendarRepaintTestD(2024, 3, 5));
    s.cal->SetMultiSelect(true);
    const TCalendarGrid& g = s.cal->Grid();
    auto centreOf = [&](int day) { return s.cal->mapToGlobal(g.DayCell(day).center()); };
    // pressed near a cell's corner: the pointer goes to the middle of that day
    const QPoint corner = g.DayCell(10).topLeft() + QPoint(2, 2);
    QCursor::setPos(s.cal->mapToGlobal(corner));
    s.mouse(QEvent::MouseButtonPress, corner, Qt::LeftButton);
    EXPECT_EQ(s.cal->Date(), DCCalendarRepaintTestD(2024, 3, 10));
    EXPECT_EQ(QCursor::pos(), centreOf(10));
    // dragged onto another day: the range follows and so does the pointer
    const QPoint other = g.DayCell(13).bottomRight() - QPoint(2, 2);
    s.mouse(QEvent::MouseMove, other, Qt::LeftButton);
    EXPECT_EQ(QCursor::pos(), centreOf(13));
    EXPECT_EQ(s.cal->StartDate(), DCCalendarRepaintTestD(2024, 3, 10));
    EXPECT_EQ(s.cal->FinishDate(), DCCalendarRepaintTestD(2024, 3, 13));
    // a move within the same day leaves the pointer where it is
    const QPoint inside = g.DayCell(13).topLeft() + QPoint(3, 3);
    QCursor::setPos(s.cal->mapToGlobal(inside));
    s.mouse(QEvent::MouseMove, inside, Qt::LeftButton);
    EXPECT_EQ(QCursor::pos(), s.cal->mapToGlobal(inside));
    s.mouse(QEvent::MouseButtonRelease, inside, Qt::NoButton);
    EXPECT_EQ(s.cal->FinishDate(), DCCalendarRepaintTestD(2024, 3, 13));
}
