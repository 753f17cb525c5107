// The calendar's settings and holiday files, from configuration folders in a
// temporary folder.
#include "popups/CalendarSettings.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// XDG_CONFIG_HOME and XDG_CONFIG_DIRS pointing into a temporary folder.
struct ConfigFolders {
    QTemporaryDir dir;
    // Both values are read before the constructor body replaces them.
    QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
    QByteArray savedDirs = qgetenv("XDG_CONFIG_DIRS");
    ConfigFolders()
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        // Two system folders, separated by a colon, let the tests place a file at different points
        // of the search. None of the folders exists until write makes it.
        qputenv(
            "XDG_CONFIG_DIRS",
            (dir.filePath(QStringLiteral("sys1")) + u':' + dir.filePath(QStringLiteral("sys2"))).toUtf8());
    }
    ~ConfigFolders()
    {
        qputenv("XDG_CONFIG_HOME", savedHome);
        qputenv("XDG_CONFIG_DIRS", savedDirs);
    }
    // The first argument picks the folder: home, sys1 or sys2. The full path is returned so that a
    // test can compare it with the file the search finds. EXPECT is used because ASSERT works only
    // in functions that return nothing.
    QString write(const QString& where, const QString& name, const QByteArray& bytes)
    {
        const QString folder = dir.filePath(where + QStringLiteral("/Zelvar"));
        QDir().mkpath(folder);
        QFile f(folder + u'/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
};

// The ten options take bits 0 to 9, so all of them on is 1023.
constexpr unsigned kAllOptions = (1u << 10) - 1;

TEST(CalendarSettings, NoFileLeavesTheFormsValues)
{
    ConfigFolders config;
    TCalendarSettings s;
    // Values unlike the defaults, so that a load which reset them would show up.
    s.Color = Qt::green;
    s.Options = caShowToday;
    EXPECT_FALSE(LoadCalendarSettings(s));
    EXPECT_EQ(s.Color, QColor(Qt::green));
    EXPECT_EQ(s.Options, unsigned(caShowToday));
    EXPECT_TRUE(s.HolidayFile.isEmpty());
    THolidays holidays;
    EXPECT_FALSE(LoadHolidayFile(s, holidays));
}

TEST(CalendarSettings, ColorSectionOnlySwitchesAllOptionsOn)
{
    ConfigFolders config;
    // Placed in the last folder searched, with nothing in home or sys1, so the search has to pass
    // over both.
    const QString file = config.write(QStringLiteral("sys2"), QStringLiteral("Calendar.xml"),
                                      "<?xml version=\"1.0\"?><root><Color>"
                                      "<BackColor Type=\"10\">clYellow</BackColor>"
                                      "<FontColor Type=\"10\">$FF0000</FontColor>"
                                      "<TodayColor Type=\"10\">255</TodayColor>"
                                      "<SundayColor Type=\"10\">no colour</SundayColor>"
                                      "</Color></root>");
    EXPECT_EQ(CalendarSettingsFile(), file);
    TCalendarSettings s;
    ASSERT_TRUE(LoadCalendarSettings(s));
    // There is no Options section, and an option that is not mentioned counts as on.
    EXPECT_EQ(s.Options, kAllOptions);
    EXPECT_EQ(s.Color, QColor(255, 255, 0));
    EXPECT_EQ(s.FontColor, QColor(0, 0, 255)); // blue is the high byte
    // The decimal 255 is $0000FF; only the low byte is set, and that byte is red.
    EXPECT_EQ(s.TodayColor, QColor(255, 0, 0));
    EXPECT_EQ(s.SundayColor, QColor(255, 0, 0)); // unreadable: the key's default clRed
    // This key is missing from the file altogether and gets its default too.
    EXPECT_EQ(s.SaturdayColor, QColor(0, 0, 255));
    EXPECT_EQ(s.SelBackColor, QApplication::palette().color(QPalette::Highlight));
    // With no HolidayFile entry the path falls back to Holiday.txt beside the settings file that
    // was found.
    EXPECT_EQ(s.HolidayFile, QFileInfo(file).absolutePath() + QStringLiteral("/Holiday.txt"));
    // Nothing is written back.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("Options"));
}

TEST(CalendarSettings, TheUsersFolderComesFirstAndOptionsAreRead)
{
    ConfigFolders config;
    // This file would switch every option on, so the cleared bits below prove that the one in home
    // was taken.
    config.write(QStringLiteral("sys1"), QStringLiteral("Calendar.xml"), "<root/>");
    config.write(QStringLiteral("home"), QStringLiteral("Calendar.xml"),
                 "<root><File><HolidayFile>/somewhere/days.txt</HolidayFile></File><Options>"
                 "<ShowWeekNum>0</ShowWeekNum><UseShortTitle>False</UseShortTitle>"
                 "<DrawFocus>maybe</DrawFocus></Options></root>");
    TCalendarSettings s;
    ASSERT_TRUE(LoadCalendarSettings(s));
    // 0 and False clear their bits, whatever the case of the letters. The unreadable "maybe"
    // leaves its option on.
    EXPECT_EQ(s.Options, kAllOptions & ~unsigned(caShowWeekNum | caUseShortTitle));
    EXPECT_EQ(s.HolidayFile, QStringLiteral("/somewhere/days.txt"));
}

TEST(CalendarSettings, HolidayFile)
{
    ConfigFolders config;
    config.write(QStringLiteral("home"), QStringLiteral("Calendar.xml"), "<root/>");
    // Written in Shift-JIS without a byte-order mark, which is how the loader reads a file that
    // has none.
    const QByteArray lines =
        zelvar::platform::toSjis(QStringLiteral("2024,1,1,元日\r\n2024,1,1,元日（振替）\r\n2024,2,11,"
                                                "建国記念の日,祝日\r\n\r\nx,1,2,no year\r\n2025,1,1\r\n"));
    config.write(QStringLiteral("home"), QStringLiteral("Holiday.txt"), lines);
    TCalendarSettings s;
    ASSERT_TRUE(LoadCalendarSettings(s));
    THolidays h;
    ASSERT_TRUE(LoadHolidayFile(s, h));
    // All six lines are kept as text, the empty one included. Only four become entries: the empty
    // line and the one without a year drop out, while the two for 1 January both stay.
    EXPECT_EQ(h.HolidayList.size(), 6);
    EXPECT_EQ(h.HolidayData.size(), 4);
    QString name;
    EXPECT_TRUE(h.Find(2024, 1, 1, &name));
    EXPECT_EQ(name, QStringLiteral("元日（振替）")); // the later line wins
    EXPECT_TRUE(h.Find(2024, 2, 11, &name));
    EXPECT_EQ(name, QStringLiteral("建国記念の日")); // up to the next comma
    EXPECT_TRUE(h.Find(2025, 1, 1, &name));
    // A line without a name still counts as a holiday, and Find overwrites the name left from the
    // call before with an empty one.
    EXPECT_EQ(name, QString());
    EXPECT_FALSE(h.Find(2023, 1, 1)); // a holiday is of its year only

    // A byte-order mark decides the encoding.
    config.write(QStringLiteral("home"), QStringLiteral("Holiday.txt"),
                 QByteArray("\xEF\xBB\xBF") + QStringLiteral("2024,5,3,憲法記念日").toUtf8());
    ASSERT_TRUE(LoadHolidayFile(s, h));
    EXPECT_TRUE(h.Find(2024, 5, 3, &name));
    EXPECT_EQ(name, QStringLiteral("憲法記念日"));

    // Without holiday colours the file is not read.
    s.Options &= ~unsigned(caUseHolidayColor);
    EXPECT_FALSE(LoadHolidayFile(s, h));
    // The entries from the load before are cleared too, so a refused load leaves no old holidays
    // behind.
    EXPECT_TRUE(h.HolidayData.isEmpty());
}

} // namespace
