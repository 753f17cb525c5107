// The calendar pop-up through the built library's exports, opened by a host window
// that records the messages it receives.
#include "LayoutCheck.h"
#include "components/Kalu32Loader.h"
#include "popups/CalendarDates.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLibrary>
#include <QLocale>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Stands for the program that opens the pop-up. The messages it is sent are kept in the order they
// arrive, and the tests compare the whole list, so an extra, missing or swapped message fails as
// well as a wrong one.
class Host : public QWidget {
public:
    QList<unsigned> received;

protected:
    // Message events are consumed here; the rest must still reach QWidget, or showing and
    // activating the window in Shown would not work normally.
    bool event(QEvent* e) override
    {
        if (auto* m = zelvar::platform::MessageEvent::from(e)) {
            received << m->msg;
            return true;
        }
        return QWidget::event(e);
    }
};

// Configuration folders of the test's own, with or without a Calendar.xml.
struct Config {
    QTemporaryDir dir;
    // Member initialisers run before the constructor body, so both variables are read here before
    // they are overwritten.
    QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
    QByteArray savedDirs = qgetenv("XDG_CONFIG_DIRS");
    Config()
    {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        // The folder "none" is not created, so a Calendar.xml installed on the machine cannot
        // change the results.
        qputenv("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("none")).toUtf8());
    }
    // The body runs before the members are destroyed: the variables are put back first, then the
    // temporary folder is removed.
    ~Config()
    {
        qputenv("XDG_CONFIG_HOME", savedHome);
        qputenv("XDG_CONFIG_DIRS", savedDirs);
    }
    // Call it before building a Shown, whose constructor opens the pop-up. A failed ASSERT leaves
    // only this function, not the test that called it. The file is closed when f goes out of
    // scope, so the bytes are there on return.
    void write(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("Zelvar")));
        QFile f(dir.filePath(QStringLiteral("Zelvar/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// Loads the library, resolves its three exports, opens the pop-up for a date and looks up its
// widgets. If a step fails the remaining pointers stay null, which is why each test asserts on
// form or calendar before using them.
struct Shown {
    QLibrary library{QStringLiteral(ZELVAR_BIN_DIR "/libKalu32.so")};
    TShowCalpForm show = nullptr;
    TGetRetDate getRetDate = nullptr;
    TCloseCalpForm close = nullptr;
    Host host;
    QWidget* form = nullptr;
    QWidget* calendar = nullptr;
    explicit Shown(TDateTime date)
    {
        host.show();
        host.activateWindow();
        QApplication::processEvents();
        if (!library.load()) return;
        show = kalu32Export<TShowCalpForm>(library, "ShowCalpForm");
        getRetDate = kalu32Export<TGetRetDate>(library, "GetRetDate");
        close = kalu32Export<TCloseCalpForm>(library, "CloseCalpForm");
        if (!show || !getRetDate || !close) return;
        // The first number is the top and the second the left: 80, 30 puts the form at x 30, y 80.
        show(zelvar::platform::handleOf(&host), 80, 30, date);
        // Lets the opening message reach the host. It is in the received list from here on, so
        // tests that look at later messages clear the list first.
        QApplication::processEvents();
        // The exports hand out no widget, so the form is searched for by class name among the
        // top-level windows of this process. Hidden windows are passed over, so a form that was
        // closed earlier is not picked up.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String("TCalpForm"))
                form = w;
        if (form) calendar = form->findChild<QWidget*>(QStringLiteral("Calendar"));
    }
    // Runs while the host still exists, since members are destroyed after this body. Tests that
    // close the pop-up themselves therefore call the export twice.
    ~Shown()
    {
        if (close) close();
    }
    // The key goes straight to the calendar, whatever has the focus. The events are processed
    // afterwards because the messages to the host are posted, not delivered during the key press.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(calendar, &e);
        QApplication::processEvents();
    }
    // The grid of the pop-up's calendar for the month of a date.
    TCalendarGrid grid(TDateTime date) const
    {
        // Rebuilt from the widget's size because only a plain QWidget pointer is at hand. Two
        // pixels are the edge; the rest is split into 8 columns (week numbers and seven days) and
        // 8 rows (two heading rows and six weeks). 162 by 118 gives cells of 20 by 14, the
        // division dropping the remainder. WeekNum has to match the pop-up's setting, or the
        // columns shift.
        TCalendarGrid g;
        g.WeekNum = true;
        g.CellW = (calendar->width() - 2) / 8;
        g.CellH = (calendar->height() - 2) / 8;
        // A TDateTime counts days from 30 December 1899; the cast drops the time of day.
        const QDate d = QDate(1899, 12, 30).addDays(qint64(date));
        g.Offset1stDay = FirstWeekdayOfMonth(d.year(), d.month());
        return g;
    }
    // Unlike key, this does not process the posted events, so a test can look at the messages
    // between press and release.
    void mouse(QWidget* target, QEvent::Type type, QPoint at)
    {
        // Qt reports the buttons still held after the event, so a release carries none.
        QMouseEvent e(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
};

TEST(CalendarPopup, OpeningPostsTheDateAndKeysEndTheChoice)
{
    Config config;
    // EncodeDate gives a whole number of days, so the dates below can be compared exactly.
    Shown s(EncodeDate(2024, 3, 5));
    ASSERT_NE(s.calendar, nullptr);
    EXPECT_EQ(s.form->geometry(), QRect(30, 80, 164, 145));
    EXPECT_EQ(s.calendar->size(), QSize(162, 118));
    EXPECT_EQ(s.host.received, QList<unsigned>({WM_POPUP_DATE_CHANGED}));
    s.host.received.clear();
    s.key(Qt::Key_Right);
    s.key(Qt::Key_End); // ends the choice, not a move to the month's last day
    s.key(Qt::Key_Escape);
    // Right gives the first message, End the second, and Esc the last two: a cancel is followed by
    // a done as well.
    EXPECT_EQ(s.host.received, QList<unsigned>({WM_POPUP_DATE_CHANGED, WM_POPUP_DATE_DONE, WM_POPUP_CANCELLED,
                                                WM_POPUP_DATE_DONE}));
    EXPECT_EQ(s.getRetDate(), EncodeDate(2024, 3, 6)); // Esc keeps the date
    s.close();
    // Closing hides the form but does not delete it, so the pointer can still be read, and the
    // chosen date can still be fetched.
    EXPECT_FALSE(s.form->isVisible());
    EXPECT_EQ(s.getRetDate(), EncodeDate(2024, 3, 6));
}

TEST(CalendarPopup, DayClickPostsDoneOnPressAndTheDayOnRelease)
{
    Config config;
    const TDateTime date = EncodeDate(2024, 3, 5);
    Shown s(date);
    ASSERT_NE(s.calendar, nullptr);
    s.host.received.clear();
    // March 2024 starts on a Friday, offset 5, so the 20th has index 5 + 19 = 24: column 3 of the
    // fourth week row.
    const QPoint at = s.grid(date).DayCell(20).center();
    s.mouse(s.calendar, QEvent::MouseButtonPress, at);
    // Without this the press and release messages would be seen together, and their split could
    // not be checked.
    QApplication::processEvents();
    EXPECT_EQ(s.host.received, QList<unsigned>({WM_POPUP_DATE_DONE}));
    s.close(); // the host closes on DONE and still hears the day
    // sendEvent delivers to the widget although it is hidden by now, as happens when the host
    // closes the pop-up between the press and the release.
    s.mouse(s.calendar, QEvent::MouseButtonRelease, at);
    QApplication::processEvents();
    EXPECT_EQ(s.host.received, QList<unsigned>({WM_POPUP_DATE_DONE, WM_POPUP_DATE_CHANGED}));
    EXPECT_EQ(s.getRetDate(), EncodeDate(2024, 3, 20));
}

TEST(CalendarPopup, TodayLineSetsNowAndEnds)
{
    Config config;
    Shown s(EncodeDate(2024, 3, 5));
    ASSERT_NE(s.form, nullptr);
    auto* label = s.form->findChild<QLabel*>(QStringLiteral("lblToday"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(),
              QStringLiteral("今日：") + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(label->pos(), QPoint(38, 7));
    // The picture is written only when the variable names a folder; the checks do not depend on
    // it.
    if (const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR"); !shots.isEmpty())
        s.form->grab().save(shots + QStringLiteral("/calendar-today.png"));
    EXPECT_EQ(s.form->findChild<QLabel*>(QStringLiteral("Image1"))->geometry(), QRect(6, 7, 20, 12));
    s.host.received.clear();
    // Taken before the click, as the lower bound for the time that comes back.
    const TDateTime before = Now();
    // A click: nothing on the press, the date and the end on the release over the line.
    s.mouse(label, QEvent::MouseButtonPress, QPoint(2, 2));
    QApplication::processEvents();
    EXPECT_TRUE(s.host.received.isEmpty());
    s.mouse(label, QEvent::MouseButtonRelease, QPoint(2, 2));
    QApplication::processEvents();
    EXPECT_EQ(s.host.received, QList<unsigned>({WM_POPUP_DATE_CHANGED, WM_POPUP_DATE_DONE}));
    const TDateTime got = s.getRetDate();
    // One second, 1/86400 of a day, is allowed on either side for rounding in the two clock
    // readings.
    EXPECT_GE(got, before - 1.0 / 86400);
    EXPECT_LE(got, Now() + 1.0 / 86400);
    EXPECT_NE(got, std::floor(got)); // with the time of day
    EXPECT_TRUE(zelvar::test::findClippedTexts(s.form).isEmpty())
        << zelvar::test::describe(zelvar::test::findClippedTexts(s.form)).toStdString();
    // A press released away from the line is no click.
    s.host.received.clear();
    s.mouse(label, QEvent::MouseButtonPress, QPoint(2, 2));
    // The point is in the label's own coordinates, so x = -20 lies to the left of it.
    s.mouse(label, QEvent::MouseButtonRelease, QPoint(-20, 2));
    QApplication::processEvents();
    EXPECT_TRUE(s.host.received.isEmpty());
}

TEST(CalendarPopup, KeysThatEndOrCancelTheChoice)
{
    Config config;
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        QList<unsigned> posted;
    } cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, {WM_POPUP_DATE_DONE}},
        {"End", Qt::Key_End, Qt::NoModifier, {WM_POPUP_DATE_DONE}},
        {"Alt+End", Qt::Key_End, Qt::AltModifier, {WM_POPUP_DATE_DONE}},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, {WM_POPUP_CANCELLED, WM_POPUP_DATE_DONE}},
        {"Right", Qt::Key_Right, Qt::NoModifier, {WM_POPUP_DATE_CHANGED}},
    };
    // Each case opens its own pop-up, so a date moved by one key does not carry over to the next.
    for (const auto& c : cases) {
        Shown s(EncodeDate(2024, 3, 5));
        ASSERT_NE(s.calendar, nullptr);
        s.host.received.clear();
        s.key(c.key, c.mods);
        EXPECT_EQ(s.host.received, c.posted) << c.name;
        // Only Right moves the date; the keys that end or cancel the choice must hand back the one
        // the pop-up was opened with.
        EXPECT_EQ(s.getRetDate(), c.key == Qt::Key_Right ? EncodeDate(2024, 3, 6) : EncodeDate(2024, 3, 5))
            << c.name;
        s.close();
    }
}

TEST(CalendarPopup, SettingsWithoutTodayLineGiveTheWholeArea)
{
    Config config;
    // One option is switched off with 0 and the other with false. The options left out stay on, so
    // the week-number column that grid counts on is still there.
    config.write(
        QStringLiteral("Calendar.xml"),
        "<root><Options><ShowToday>0</ShowToday><ShowPrevMonth>false</ShowPrevMonth></Options></root>");
    const TDateTime date = EncodeDate(2024, 3, 5);
    Shown s(date);
    ASSERT_NE(s.calendar, nullptr);
    // The calendar gains the 25 pixels of the today line, 118 + 25 = 143, and its cells grow to
    // (143 - 2) / 8 = 17 high.
    EXPECT_EQ(s.calendar->size(), QSize(162, 143));
    EXPECT_EQ(s.grid(date).CellH, 17);
    EXPECT_FALSE(s.form->findChild<QWidget*>(QStringLiteral("pnlToday"))->isVisible());
    // A click on a hidden previous-month cell ends the choice without a change.
    s.host.received.clear();
    // Day 0 is the day before the 1st, here 29 February, in the Thursday cell of the first week
    // row.
    const QPoint at = s.grid(date).DayCell(0).center();
    s.mouse(s.calendar, QEvent::MouseButtonPress, at);
    s.mouse(s.calendar, QEvent::MouseButtonRelease, at);
    QApplication::processEvents();
    EXPECT_EQ(s.host.received, QList<unsigned>({WM_POPUP_DATE_DONE}));
    EXPECT_EQ(s.getRetDate(), date);
}

TEST(CalendarPopup, ScreenshotWithAHoliday)
{
    Config config;
    // The settings file must exist even if it is empty: the holiday file is looked for beside it,
    // and without it no holidays are loaded.
    config.write(QStringLiteral("Calendar.xml"), "<root/>");
    config.write(QStringLiteral("Holiday.txt"),
                 QStringLiteral("2024,3,20,春分の日\r\n").toUtf8().prepend("\xEF\xBB\xBF"));
    const QLocale saved;
    // Set before the pop-up is created, so that it is built and drawn under the Japanese locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    {
        Shown s(EncodeDate(2024, 3, 5));
        ASSERT_NE(s.form, nullptr);
        EXPECT_TRUE(zelvar::test::findClippedTexts(s.form).isEmpty())
            << zelvar::test::describe(zelvar::test::findClippedTexts(s.form)).toStdString();
        EXPECT_FALSE(zelvar::test::saveScreenshot(s.form, QStringLiteral("CalendarPopup")).isEmpty());
    }
    // The inner block has ended by now, so the pop-up is closed before the locale changes back.
    QLocale::setDefault(saved);
}

} // namespace
