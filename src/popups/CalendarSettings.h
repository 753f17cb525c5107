#pragma once
// The calendar's machine-wide files: Calendar.xml (colours, the holiday file's name
// and the display options) and the holiday list. They are looked for in the
// configuration folders: $XDG_CONFIG_HOME/Zelvar first (~/.config/Zelvar when
// unset), then each folder of $XDG_CONFIG_DIRS (/etc/xdg when unset) with /Zelvar.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

enum TCalendarOption : unsigned {
    caDrawFocus = 1u << 0,
    caShowPrevMonth = 1u << 1,
    caShowNextMonth = 1u << 2,
    caShowToday = 1u << 3,
    caShowWeekNum = 1u << 4,
    caUseEllipticSelection = 1u << 5,
    caUseShortTitle = 1u << 6,
    caUseSaturdayColor = 1u << 7,
    caUseSundayColor = 1u << 8,
    caUseHolidayColor = 1u << 9,
};
using TCalendarOptions = unsigned; // a set of TCalendarOption bits

// What Calendar.xml decides for a calendar.
struct TCalendarSettings {
    QColor Color, FontColor, SelBackColor, SelFontColor, TitleBackColor, TitleFontColor, TodayColor,
        OtherMonthColor, SundayColor, SaturdayColor, HolidayColor;
    QString HolidayFile;
    TCalendarOptions Options = 0;
};

// The colour of a colour name: a colour identifier ("clRed", "clWindow", ...), or a
// number in the host encoding (decimal, or hexadecimal after "$"). False for any
// other text.
bool ColorFromName(const QString& name, QColor& color);

// The configuration folders, in the order they are searched.
QStringList CalendarConfigFolders();
// The first Calendar.xml of those folders; empty when there is none.
QString CalendarSettingsFile();

// Reads Calendar.xml into the settings; false (the settings untouched) when there
// is no such file. A colour or Boolean text that cannot be read keeps that key's
// default; nothing is written back.
bool LoadCalendarSettings(TCalendarSettings& settings);
bool LoadCalendarSettingsFrom(const QString& file, TCalendarSettings& settings);

struct THoliday {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    QString Name;
};

// The holiday file: one holiday a line, "year,month,day,name"; its encoding by
// byte-order mark, else Shift-JIS. A line whose year, month or day is no number is
// skipped (an empty line among them).
class THolidays {
public:
    QStringList HolidayList;     // the file's lines
    QList<THoliday> HolidayData; // the holidays read from them, in file order

    // Loads the file; false when it cannot be read (the lists then are empty).
    bool Load(const QString& fileName);
    // The holiday on that day (the last line of the date wins); false when none.
    bool Find(int year, int month, int day, QString* name = nullptr) const;
};

// The holidays a calendar with these settings shows: the holiday file is read only
// with caUseHolidayColor and a name of a file that exists; false (and no holidays)
// otherwise.
bool LoadHolidayFile(const TCalendarSettings& settings, THolidays& holidays);
