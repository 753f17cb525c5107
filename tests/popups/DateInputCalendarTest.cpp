// The date input with the real calendar pop-up of the built library.
#include "components/InputDate.h"
#include "components/Kalu32Loader.h"
#include "core/Settings.h"
#include "popups/CalendarDates.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Shows a date input in a window, opens its calendar with Alt+Down and checks how choices in the
// calendar come back as the input's text and value. The form points the settings variables and
// ProgramFolder at test folders before it sends any key, and its destructor puts back the values
// saved by the member initialisers. Tests send mouse and key events straight to the calendar
// widget that open() returns, which is null when no calendar window is visible.
struct Form {
    QTemporaryDir config;
    QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
    QByteArray savedDirs = qgetenv("XDG_CONFIG_DIRS");
    QString savedFolder = ProgramFolder;
    QWidget window;
    TInpDate* edit = new TInpDate(&window);
    QLineEdit* after = new QLineEdit(&window);
    Form()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // Names a folder inside the empty temporary one, so no system-wide settings are picked up.
        qputenv("XDG_CONFIG_DIRS", config.filePath(QStringLiteral("none")).toUtf8());
        ProgramFolder = QStringLiteral(ZELVAR_BIN_DIR);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(after);
        edit->SetValue(EncodeDate(2024, 3, 5));
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    ~Form()
    {
        ProgramFolder = savedFolder;
        qputenv("XDG_CONFIG_HOME", savedHome);
        qputenv("XDG_CONFIG_DIRS", savedDirs);
    }
    static void key(QWidget* to, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(to, &e);
        QApplication::processEvents();
    }
    // Alt+Down in the edit; the calendar of the pop-up that opens.
    QWidget* open()
    {
        key(edit, Qt::Key_Down, Qt::AltModifier);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String("TCalpForm"))
                return w->findChild<QWidget*>(QStringLiteral("Calendar"));
        return nullptr;
    }
};

TEST(DateInputCalendar, ADayClickedBecomesTheText)
{
    Form f;
    QWidget* calendar = f.open();
    ASSERT_NE(calendar, nullptr);
    TCalendarGrid g;
    g.WeekNum = true;
    // Rebuilds the calendar's own cell layout to find where to click: with week numbers on, the
    // width is split into eight columns, one beside the seven weekdays. These numbers must stay in
    // step with the calendar's painting, or the click lands on another day.
    g.CellW = (calendar->width() - 2) / 8;
    g.CellH = (calendar->height() - 2) / 8;
    g.Offset1stDay = FirstWeekdayOfMonth(2024, 3);
    const QPointF at = g.DayCell(20).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, calendar->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(calendar, &e);
        QApplication::processEvents();
    }
    EXPECT_FALSE(calendar->window()->isVisible());
    EXPECT_EQ(f.edit->text(), QStringLiteral("2024/03/20"));
    EXPECT_EQ(f.edit->Value(), EncodeDate(2024, 3, 20));
}

TEST(DateInputCalendar, EscAfterMovingDaysRestoresTheText)
{
    Form f;
    QWidget* calendar = f.open();
    ASSERT_NE(calendar, nullptr);
    // From the 5th, Right gives the 6th and Down adds a week, which makes the 13th.
    Form::key(calendar, Qt::Key_Right);
    Form::key(calendar, Qt::Key_Down);
    EXPECT_EQ(f.edit->text(), QStringLiteral("2024/03/13")); // the edit follows each move
    Form::key(calendar, Qt::Key_Escape);
    EXPECT_FALSE(calendar->window()->isVisible());
    EXPECT_EQ(f.edit->text(), QStringLiteral("2024/03/05"));
}

} // namespace
