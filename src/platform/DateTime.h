#pragma once
// Date-time values as days since 1899-12-30 in a double (whole part: the day,
// fraction: the time of day), with the program's date-time format language.
#include <QDateTime>
#include <QString>

using TDateTime = double;

namespace zelvar::platform {

// The locale values the formats use. The program runs with Japanese settings:
// "/" and ":" separators, 午前/午後 marks. The shell sets the two formats from
// [Default] FormatDate and FormatTime.
struct FormatSettingsRec {
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QString ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    QString LongDateFormat = QStringLiteral("yyyy'年'M'月'd'日'");
    QString ShortTimeFormat = QStringLiteral("H:mm");
    QString LongTimeFormat = QStringLiteral("H:mm:ss");
    QString TimeAMString = QStringLiteral("午前");
    QString TimePMString = QStringLiteral("午後");
};

// The process's settings (GUI thread).
FormatSettingsRec& FormatSettings();

QDateTime toQDateTime(TDateTime value);
TDateTime fromQDateTime(const QDateTime& value);

} // namespace zelvar::platform

TDateTime Now();
TDateTime Today();
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

// Formats the value with the format language: "yyyy"/"yy" year, "m"/"mm" month
// (minute right after an hour), "mmm"/"mmmm" month names, "d"/"dd" day,
// "ddd"/"dddd" day names, "ddddd"/"dddddd" the short and long date, "h"/"hh"
// hour (12-hour when the format holds "ampm", "am/pm" or "a/p"), "n"/"nn"
// minute, "s"/"ss" second, "z"/"zzz" milliseconds, "c" date and time, "t"/"tt"
// the short and long time, "/" and ":" the separators; text in quotes is copied.
// Letters match in either case.
QString FormatDateTime(const QString& format, TDateTime value);

// Date text in the order of the short date format (numbers separated by the date
// separator; a missing year is this year, a two-digit year lies within 50 years
// of now); optionally followed by a blank and a time "h:n[:s]".
bool TryStrToDate(const QString& text, TDateTime& value);
bool TryStrToDateTime(const QString& text, TDateTime& value);
