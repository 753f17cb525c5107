#include "popups/CalendarSettings.h"

#include "platform/TextCodec.h"
#include "platform/TextFiles.h"
#include "popups/EditForm.h"
#include "popups/XMLIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace {

// The colour identifiers: fixed colours as RGB, system colours as 0xFF000000 + index.
const QHash<QString, std::uint32_t>& colorIdentifiers()
{
    static const QHash<QString, std::uint32_t> names = [] {
        QHash<QString, std::uint32_t> h;
        const auto rgb = [](int r, int g, int b) { return std::uint32_t(r | (g << 8) | (b << 16)); };
        h.insert(QStringLiteral("clblack"), rgb(0, 0, 0));
        h.insert(QStringLiteral("clmaroon"), rgb(0x80, 0, 0));
        h.insert(QStringLiteral("clgreen"), rgb(0, 0x80, 0));
        h.insert(QStringLiteral("clolive"), rgb(0x80, 0x80, 0));
        h.insert(QStringLiteral("clnavy"), rgb(0, 0, 0x80));
        h.insert(QStringLiteral("clpurple"), rgb(0x80, 0, 0x80));
        h.insert(QStringLiteral("clteal"), rgb(0, 0x80, 0x80));
        h.insert(QStringLiteral("clgray"), rgb(0x80, 0x80, 0x80));
        h.insert(QStringLiteral("clsilver"), rgb(0xC0, 0xC0, 0xC0));
        h.insert(QStringLiteral("clred"), rgb(0xFF, 0, 0));
        h.insert(QStringLiteral("cllime"), rgb(0, 0xFF, 0));
        h.insert(QStringLiteral("clyellow"), rgb(0xFF, 0xFF, 0));
        h.insert(QStringLiteral("clblue"), rgb(0, 0, 0xFF));
        h.insert(QStringLiteral("clfuchsia"), rgb(0xFF, 0, 0xFF));
        h.insert(QStringLiteral("claqua"), rgb(0, 0xFF, 0xFF));
        h.insert(QStringLiteral("clwhite"), rgb(0xFF, 0xFF, 0xFF));
        h.insert(QStringLiteral("clltgray"), rgb(0xC0, 0xC0, 0xC0));
        h.insert(QStringLiteral("cldkgray"), rgb(0x80, 0x80, 0x80));
        h.insert(QStringLiteral("clmoneygreen"), rgb(0xC0, 0xDC, 0xC0));
        h.insert(QStringLiteral("clskyblue"), rgb(0xA6, 0xCA, 0xF0));
        h.insert(QStringLiteral("clcream"), rgb(0xFF, 0xFB, 0xF0));
        h.insert(QStringLiteral("clmedgray"), rgb(0xA0, 0xA0, 0xA4));
        const char* system[] = {"clScrollBar",    "clBackground",  "clActiveCaption", "clInactiveCaption",
                                "clMenu",         "clWindow",      "clWindowFrame",   "clMenuText",
                                "clWindowText",   "clCaptionText", "clActiveBorder",  "clInactiveBorder",
                                "clAppWorkSpace", "clHighlight",   "clHighlightText", "clBtnFace",
                                "clBtnShadow",    "clGrayText",    "clBtnText",       "clInactiveCaptionText",
                                "clBtnHighlight", "cl3DDkShadow",  "cl3DLight",       "clInfoText",
                                "clInfoBk"};
        for (std::uint32_t i = 0; i < std::size(system); ++i)
            h.insert(QString::fromLatin1(system[i]).toLower(), 0xFF000000u + i);
        h.insert(QStringLiteral("clhotlight"), 0xFF000000u + 26);
        h.insert(QStringLiteral("clgradientactivecaption"), 0xFF000000u + 27);
        h.insert(QStringLiteral("clgradientinactivecaption"), 0xFF000000u + 28);
        h.insert(QStringLiteral("clmenuhighlight"), 0xFF000000u + 29);
        h.insert(QStringLiteral("clmenubar"), 0xFF000000u + 30);
        return h;
    }();
    return names;
}

struct ColorKey {
    const char* key;
    const char* defaultName;
    QColor TCalendarSettings::*field;
};

} // namespace

bool ColorFromName(const QString& name, QColor& color)
{
    const QString s = name.trimmed();
    const auto it = colorIdentifiers().constFind(s.toLower());
    std::uint32_t value = 0;
    bool ok = it != colorIdentifiers().constEnd();
    if (ok) {
        value = *it;
    } else if (s.startsWith(u'$')) {
        value = s.mid(1).toUInt(&ok, 16);
    } else {
        const int n = s.toInt(&ok);
        value = std::uint32_t(n);
    }
    if (!ok) return false;
    color = colorFromHost(value);
    return true;
}

QStringList CalendarConfigFolders()
{
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.config");
    folders << home + QStringLiteral("/Zelvar");
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/etc/xdg");
    for (const QString& d : dirs.split(u':', Qt::SkipEmptyParts))
        folders << d + QStringLiteral("/Zelvar");
    return folders;
}

QString CalendarSettingsFile()
{
    for (const QString& folder : CalendarConfigFolders()) {
        const QString file = folder + QStringLiteral("/Calendar.xml");
        if (QFileInfo(file).isFile()) return file;
    }
    return QString();
}

bool LoadCalendarSettings(TCalendarSettings& settings)
{
    const QString file = CalendarSettingsFile();
    return !file.isEmpty() && LoadCalendarSettingsFrom(file, settings);
}

bool LoadCalendarSettingsFrom(const QString& file, TCalendarSettings& settings)
{
    if (!QFileInfo(file).isFile()) return false;
    // Read only: sections that OpenNode creates stay in memory.
    TXMLIniFile ini(file);
    static const ColorKey colors[] = {
        {"BackColor", "clWindow", &TCalendarSettings::Color},
        {"FontColor", "clBlack", &TCalendarSettings::FontColor},
        {"SelBackColor", "clHighlight", &TCalendarSettings::SelBackColor},
        {"SelFontColor", "clBlack", &TCalendarSettings::SelFontColor},
        {"TitleBackColor", "clBlack", &TCalendarSettings::TitleBackColor},
        {"TitleFontColor", "clWindow", &TCalendarSettings::TitleFontColor},
        {"TodayColor", "clMaroon", &TCalendarSettings::TodayColor},
        {"OtherMonthColor", "clGrayText", &TCalendarSettings::OtherMonthColor},
        {"SundayColor", "clRed", &TCalendarSettings::SundayColor},
        {"SaturdayColor", "clBlue", &TCalendarSettings::SaturdayColor},
        {"HolidayColor", "clRed", &TCalendarSettings::HolidayColor},
    };
    ini.OpenNode(QStringLiteral("/Color"), true);
    for (const ColorKey& c : colors) {
        const QString fallback = QLatin1String(c.defaultName);
        QColor color;
        if (!ColorFromName(ini.ReadString(QLatin1String(c.key), fallback), color))
            ColorFromName(fallback, color);
        settings.*c.field = color;
    }
    ini.OpenNode(QStringLiteral("/File"), true);
    settings.HolidayFile = ini.ReadString(QStringLiteral("HolidayFile"),
                                          QFileInfo(file).absolutePath() + QStringLiteral("/Holiday.txt"));
    ini.OpenNode(QStringLiteral("/Options"), true);
    static const std::pair<const char*, TCalendarOption> options[] = {
        {"DrawFocus", caDrawFocus},           {"ShowPrevMonth", caShowPrevMonth},
        {"ShowNextMonth", caShowNextMonth},   {"ShowToday", caShowToday},
        {"ShowWeekNum", caShowWeekNum},       {"UseEllipticSelection", caUseEllipticSelection},
        {"UseShortTitle", caUseShortTitle},   {"UseSaturdayColor", caUseSaturdayColor},
        {"UseSundayColor", caUseSundayColor}, {"UseHolidayColor", caUseHolidayColor},
    };
    settings.Options = 0;
    for (const auto& [key, option] : options)
        if (ini.ReadBool(QLatin1String(key), true)) settings.Options |= option;
    return true;
}

// ---- holidays ----

bool THolidays::Load(const QString& fileName)
{
    HolidayList.clear();
    HolidayData.clear();
    QFile file(fileName);
    if (!zelvar::platform::openRegularFile(file)) return false;
    const QByteArray bytes = file.readAll();
    QString text;
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        text = decoder.decode(bytes);
    } else {
        text = zelvar::platform::fromSjis(bytes);
    }
    HolidayList = text.split(u'\n');
    if (!HolidayList.isEmpty() && HolidayList.last().isEmpty()) HolidayList.removeLast();
    for (QString& line : HolidayList) {
        if (line.endsWith(u'\r')) line.chop(1);
        const QStringList items = line.split(u',');
        THoliday h;
        bool okYear = false, okMonth = false, okDay = false;
        h.Year = items.value(0).trimmed().toInt(&okYear);
        h.Month = items.value(1).trimmed().toInt(&okMonth);
        h.Day = items.value(2).trimmed().toInt(&okDay);
        if (!okYear || !okMonth || !okDay) continue;
        h.Name = items.value(3);
        HolidayData << h;
    }
    return true;
}

bool THolidays::Find(int year, int month, int day, QString* name) const
{
    for (qsizetype i = HolidayData.size() - 1; i >= 0; --i) {
        const THoliday& h = HolidayData[i];
        if (h.Year == year && h.Month == month && h.Day == day) {
            if (name) *name = h.Name;
            return true;
        }
    }
    return false;
}

bool LoadHolidayFile(const TCalendarSettings& settings, THolidays& holidays)
{
    holidays = THolidays();
    if (!(settings.Options & caUseHolidayColor) || settings.HolidayFile.isEmpty() ||
        !QFileInfo(settings.HolidayFile).isFile())
        return false;
    return holidays.Load(settings.HolidayFile);
}
