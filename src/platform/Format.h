#pragma once
// Number formats of the program.
#include <QString>

// Formats the value with a number format: up to three sections separated by ";"
// (positive; negative; zero), "0" a digit that is always shown, "#" a digit shown
// when significant, "." the decimal point, "," (before the point) thousands
// separators, "E+"/"E-"/"e+"/"e-" followed by "0"s an exponent, text in quotes
// and other characters copied before or after the number. Halves round away from
// zero. An empty format gives FloatToStr.
QString FormatFloat(const QString& format, double value);

// The shortest text of up to 15 significant digits ("1.5", "1E20", "1E-7").
QString FloatToStr(double value);
