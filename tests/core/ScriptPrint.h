#pragma once
// Script lists show as their lines in the failure messages of the generator tests.
#include <QStringList>
#include <ostream>

inline void PrintTo(const QStringList& lines, std::ostream* os)
{
    *os << "\n" << lines.join(QLatin1Char('\n')).toStdString() << "\n";
}

// Compares two scripts as their lines joined, so that a failure shows both texts.
#define EXPECT_LINES(actual, expected)                                                                       \
    EXPECT_EQ((actual).join(QLatin1Char('\n')), (expected).join(QLatin1Char('\n')))                          \
        << "actual:\n"                                                                                       \
        << (actual).join(QLatin1Char('\n')).toStdString()
