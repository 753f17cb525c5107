/*
 * Converts between day-count doubles and Qt dates and times, formats them with a small format
 * language and reads typed dates. FormatDateTime turns the value into a QDateTime and hands it to
 * formatInto, which walks the format and calls itself for the standard formats held in
 * FormatSettings. TryStrToDate takes its separator and field order from the same settings, so
 * changing them alters both the output and the accepted input. Before the epoch the fraction still
 * counts forward from midnight: -1.25 is 06:00 on day -1, and code that builds or splits values
 * must keep to that.
 */
#include "DateTime.h"

#include <cmath>
#include <limits>

namespace zelvar::platform {
namespace {

const QDate Epoch(1899, 12, 30);
constexpr double MsPerDay = 86400000.0;

// Splits a value into the day (from the epoch) and the milliseconds of the day.
// A negative value keeps its time of day as a positive fraction.
void splitValue(TDateTime value, qint64& days, qint64& ms)
{
    // Truncation, not floor, gives the day: -1.25 splits into day -1 and 0.25, where floor would
    // give day -2.
    double whole = std::trunc(value);
    days = static_cast<qint64>(whole);
    // Rounds to the nearest millisecond because most times have no exact double; cutting off could
    // show a whole second as .999 of the one before.
    ms = static_cast<qint64>(std::llround(std::fabs(value - whole) * MsPerDay));
    // For example 1.9999999999 rounds to 86400000 ms and becomes day 2 at midnight.
    if (ms >= 86400000) { // rounding reached the next day
        ms -= 86400000;
        days += value < 0 ? -1 : 1;
    }
}

// Both tables start with Sunday to match dayOfWeek() % 7 in formatInto, where Qt's 7 for Sunday
// becomes 0.
const char16_t* const ShortDayNames[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
const char16_t* const LongDayNames[] = {u"日曜日", u"月曜日", u"火曜日", u"水曜日",
                                        u"木曜日", u"金曜日", u"土曜日"};

} // namespace

FormatSettingsRec& FormatSettings()
{
    static FormatSettingsRec settings;
    return settings;
}

QDateTime toQDateTime(TDateTime value)
{
    qint64 days = 0, ms = 0;
    splitValue(value, days, ms);
    return QDateTime(Epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime fromQDateTime(const QDateTime& value)
{
    double days = static_cast<double>(Epoch.daysTo(value.date()));
    double frac = value.time().msecsSinceStartOfDay() / MsPerDay;
    // Day -1 at 06:00 must give -1.25. Adding would give -0.75, which splitValue reads as 18:00 on
    // day 0.
    return days < 0 ? days - frac : days + frac;
}

} // namespace zelvar::platform

using namespace zelvar::platform;

TDateTime Now()
{
    // Asking for the local time reads the zone settings again on every call (a file
    // look-up each time), which long runs that stamp every statement felt. The offset
    // from UTC is read once a second instead: zones change it at whole seconds only.
    thread_local qint64 offsetSecond = std::numeric_limits<qint64>::min();
    // Each thread keeps its own cached offset, so no lock is needed.
    thread_local qint64 offsetMs = 0;
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    // Rounds down for times before 1970 too: -1 ms belongs to second -1, where plain division
    // would give 0.
    const qint64 second = utcMs >= 0 ? utcMs / 1000 : (utcMs - 999) / 1000;
    // The starting value matches no real second, so the first call in a thread reads the offset.
    if (second != offsetSecond) {
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()) * 1000;
        offsetSecond = second;
    }
    const qint64 localMs = utcMs + offsetMs;
    constexpr qint64 msPerDay = 86400000;
    // Also rounds down, which keeps msOfDay within 0 to 86399999. At UTC 0 with an offset of nine
    // hours, day is 0 and msOfDay 32400000, so the result is 25569.375.
    const qint64 day = localMs >= 0 ? localMs / msPerDay : (localMs - msPerDay + 1) / msPerDay;
    const qint64 msOfDay = localMs - day * msPerDay;
    // Day 25569 is 1970-01-01 counted from the epoch; earlier days keep the time of day
    // as a positive fraction, as fromQDateTime gives them.
    const double days = static_cast<double>(day + 25569);
    const double frac = static_cast<double>(msOfDay) / MsPerDay;
    return days < 0 ? days - frac : days + frac;
}

TDateTime Today()
{
    // Truncation gives the day before the epoch as well, since the fraction is the time of day on
    // either side.
    return std::trunc(Now());
}

// Leaves value untouched when it gives false.
bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    QDate d(year, month, day);
    // QDate accepts negative years and years beyond 9999; the four-digit range is enforced here.
    if (!d.isValid() || year < 1 || year > 9999) return false;
    value = static_cast<double>(QDate(1899, 12, 30).daysTo(d));
    return true;
}

// An invalid date gives 0, the same as the epoch day; TryEncodeDate tells the two apart.
TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v = 0;
    TryEncodeDate(year, month, day, v);
    return v;
}

// The parts are not range-checked: 6:00 gives 0.25, and 24:00 gives 1.0, a whole day.
TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / 86400000.0;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    // The conversion rounds to milliseconds, so a value a hair before midnight decodes as the next
    // day. DecodeTime takes the same path, and the two therefore agree.
    QDate d = toQDateTime(value).date();
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    QTime t = toQDateTime(value).time();
    hour = t.hour();
    minute = t.minute();
    second = t.second();
    msec = t.msec();
}

namespace {

QString pad(int v, int width)
{
    // The width is a minimum: a longer number is written in full.
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

bool startsWithCI(const QString& s, qsizetype pos, QLatin1StringView what)
{
    return QStringView(s).mid(pos).startsWith(what, Qt::CaseInsensitive);
}

// Whether the format (outside quotes) holds a 12-hour mark.
bool hasAmPm(const QString& f)
{
    // A null character means outside quotes.
    QChar quote;
    for (qsizetype i = 0; i < f.size(); ++i) {
        QChar c = f[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (startsWithCI(f, i, QLatin1StringView("am/pm")) || startsWithCI(f, i, QLatin1StringView("a/p")) ||
            startsWithCI(f, i, QLatin1StringView("ampm")))
            return true;
    }
    return false;
}

// Appends to out. depth is 0 for the caller's format and grows by one for each standard format
// expanded inside it.
void formatInto(QString& out, const QString& f, const QDateTime& dt, int depth)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    // Found in advance because the mark usually stands after the hour it affects. A nested format
    // is tested on its own text.
    const bool twelve = hasAmPm(f);
    const FormatSettingsRec& fs = FormatSettings();
    bool afterHour = false;
    qsizetype i = 0;
    // Counts the same letter from i onwards in either case without moving i; letter must be given
    // in lower case.
    auto run = [&](QChar letter) {
        qsizetype n = 0;
        while (i + n < f.size() && f[i + n].toLower() == letter)
            ++n;
        return n;
    };
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        if (c == u'\'' || c == u'"') {
            qsizetype end = f.indexOf(c, i + 1);
            // An unclosed quote copies the rest of the format, in step with hasAmPm, which ignores
            // marks there.
            if (end < 0) end = f.size();
            out += QStringView(f).mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Separators and quoted text leave afterHour set, so the "mm" in "h:mm" still means
        // minutes.
        if (c == u'/') {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == u':') {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        if (lc == u'a') {
            const bool pm = time.hour() >= 12;
            if (startsWithCI(f, i, QLatin1StringView("ampm"))) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else if (startsWithCI(f, i, QLatin1StringView("am/pm"))) {
                // The mark is copied from the format itself and so keeps its case: "AM/PM" gives
                // "PM", "am/pm" gives "pm".
                QString mark = f.mid(pm ? i + 3 : i, 2);
                out += mark;
                i += 5;
            } else if (startsWithCI(f, i, QLatin1StringView("a/p"))) {
                out += f[pm ? i + 2 : i];
                i += 3;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        if (lc == u'y') {
            qsizetype n = run(u'y');
            // Three or more letters give the four-digit year.
            out += n <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            i += n;
            afterHour = false;
            continue;
        }
        if (lc == u'm') {
            qsizetype n = run(u'm');
            // Right after an hour one or two letters are the minute; "mmm" stays the month even
            // there. The flag is then cleared, so a later "m" means the month again.
            if (afterHour && n <= 2)
                out += n == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            else if (n == 1)
                out += QString::number(date.month());
            else if (n == 2)
                out += pad(date.month(), 2);
            else
                out += QString::number(date.month()) + QStringLiteral("月");
            i += n;
            afterHour = false;
            continue;
        }
        if (lc == u'd') {
            qsizetype n = run(u'd');
            const int dow = date.dayOfWeek() % 7; // Sunday first
            switch (n) {
            case 1:
                out += QString::number(date.day());
                break;
            case 2:
                out += pad(date.day(), 2);
                break;
            case 3:
                out += QString::fromUtf16(ShortDayNames[dow]);
                break;
            case 4:
                out += QString::fromUtf16(LongDayNames[dow]);
                break;
            case 5:
                // The depth limit ends the recursion when a standard format names itself; at depth
                // 2 such a letter run adds nothing.
                if (depth < 2) formatInto(out, fs.ShortDateFormat, dt, depth + 1);
                break;
            default:
                if (depth < 2) formatInto(out, fs.LongDateFormat, dt, depth + 1);
                break;
            }
            i += n;
            afterHour = false;
            continue;
        }
        if (lc == u'h') {
            qsizetype n = run(u'h');
            int h = time.hour();
            if (twelve) {
                // Hour 0 becomes 12, 12 stays 12 and 13 becomes 1.
                h %= 12;
                if (h == 0) h = 12;
            }
            out += n == 1 ? QString::number(h) : pad(h, 2);
            i += n;
            afterHour = true;
            continue;
        }
        if (lc == u'n' || lc == u's') {
            qsizetype n = run(lc);
            int v = lc == u'n' ? time.minute() : time.second();
            out += n == 1 ? QString::number(v) : pad(v, 2);
            i += n;
            afterHour = false;
            continue;
        }
        if (lc == u'z') {
            qsizetype n = run(u'z');
            // 7 ms gives "7" for "z" and "007" for "zzz".
            out += n >= 3 ? pad(time.msec(), 3) : QString::number(time.msec());
            i += n;
            continue;
        }
        if (lc == u't') {
            qsizetype n = run(u't');
            if (depth < 2) formatInto(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, depth + 1);
            i += n;
            continue;
        }
        if (lc == u'c') {
            if (depth < 2) {
                formatInto(out, fs.ShortDateFormat, dt, depth + 1);
                // Exactly midnight shows the date alone.
                if (time.msecsSinceStartOfDay() != 0) {
                    out += u' ';
                    formatInto(out, fs.LongTimeFormat, dt, depth + 1);
                }
            }
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
}

// Reads unsigned decimal numbers separated by sep; false on anything else.
bool readNumbers(QStringView text, QChar sep, QList<int>& numbers)
{
    numbers.clear();
    for (QStringView part : text.split(sep)) {
        part = part.trimmed();
        // Four characters at most keep the number far from overflow. An empty part, as between two
        // separators in a row, is refused.
        if (part.isEmpty() || part.size() > 4) return false;
        bool ok = false;
        int v = part.toInt(&ok);
        // toInt accepts a sign, so it is refused here; callers rely on the numbers not being
        // negative.
        if (!ok || part[0] == u'+' || part[0] == u'-') return false;
        numbers << v;
    }
    return true;
}

} // namespace

QString FormatDateTime(const QString& format, TDateTime value)
{
    QString out;
    const QString f = format.isEmpty() ? QStringLiteral("c") : format;
    formatInto(out, f, toQDateTime(value), 0);
    return out;
}

bool TryStrToDate(const QString& text, TDateTime& value)
{
    const FormatSettingsRec& fs = FormatSettings();
    QList<int> n;
    if (!readNumbers(QStringView(text).trimmed(), fs.DateSeparator, n) || n.size() < 2 || n.size() > 3)
        return false;
    // The order of year, month and day in the short date format.
    QString order;
    // The first appearance of each letter counts: "dd/MM/yyyy" gives "dmy".
    for (QChar c : fs.ShortDateFormat) {
        QChar l = c.toLower();
        if ((l == u'y' || l == u'm' || l == u'd') && !order.contains(l)) order += l;
    }
    if (order.size() != 3) order = QStringLiteral("ymd");
    const int thisYear = QDate::currentDate().year();
    int y = thisYear, m = 0, d = 0;
    bool twoDigitYear = false;
    if (n.size() == 2) {
        // What is left decides the order: "3/5" is March 5 when the month comes first and May 3
        // when the day does.
        order.remove(u'y');
        m = order[0] == u'm' ? n[0] : n[1];
        d = order[0] == u'm' ? n[1] : n[0];
    } else {
        for (int k = 0; k < 3; ++k) {
            if (order[k] == u'y') {
                y = n[k];
                // The typed length decides, not the number: "24" gets a century added, "0024"
                // stays year 24.
                twoDigitYear = QStringView(text).trimmed().split(fs.DateSeparator)[k].trimmed().size() <= 2;
            } else if (order[k] == u'm') {
                m = n[k];
            } else {
                d = n[k];
            }
        }
    }
    if (twoDigitYear) {
        // Within 50 years of the current year.
        int century = thisYear - thisYear % 100;
        // If this year is 2025, 75 gives 2075 and 76 first gives 2076, then 1976. The second
        // correction serves years late in a century: in 1980, 20 gives 1920 and then 2020.
        y += century;
        if (y > thisYear + 50) y -= 100;
        if (y <= thisYear - 50) y += 100;
    }
    // Days and months that do not exist, such as month 13, are refused here.
    return TryEncodeDate(y, m, d, value);
}

bool TryStrToDateTime(const QString& text, TDateTime& value)
{
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    const QString datePart = blank < 0 ? t : t.left(blank);
    // Parsed into a local first, so value stays as it was when the time part turns out to be bad.
    TDateTime date = 0;
    if (!TryStrToDate(datePart, date)) return false;
    if (blank < 0) {
        value = date;
        return true;
    }
    QList<int> n;
    if (!readNumbers(QStringView(t).mid(blank + 1).trimmed(), FormatSettings().TimeSeparator, n) ||
        n.size() < 2 || n.size() > 3)
        return false;
    const int s = n.size() == 3 ? n[2] : 0;
    // Upper limits are enough because readNumbers lets no sign through; 24:00 is refused.
    if (n[0] > 23 || n[1] > 59 || s > 59) return false;
    value = date + EncodeTime(n[0], n[1], s, 0);
    return true;
}
