/*
 * Compares number formatting, by pattern and in the shortest general form, with tables of expected
 * texts.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

TEST(Format, FormatFloat)
{
    // Halves round away from zero on the decimal digits: -2.5 gives -3, and 2.675 gives 2.68
    // though its double lies just below. Semicolons separate the patterns for positive, negative
    // and zero values.
    struct Case {
        const char* format;
        double value;
        const char* expected;
    } cases[] = {
        {"##0.000", 1024, "1024.000"},
        {"##0.000", 1.0005, "1.001"},
        {"##0.000", 0.0004, "0.000"},
        {"##0", 1535.5, "1536"},
        {"##0", -2.5, "-3"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"0000", 42, "0042"},
        {"#.##", 0.5, ".5"},
        {"0.0#", 2.125, "2.13"},
        {"0.00", 2.675, "2.68"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.0e-0", 0.00012, "1.2e-4"},
        {"0.0;(0.0);zero", -3.14, "(3.1)"},
        {"0.0;(0.0);zero", 0, "zero"},
        {"0.0;(0.0)", 0.01, "0.0"},
        {"\"¥\"#,##0\"円\"", 5000, "¥5,000円"},
        {"", 1.5, "1.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
            << c.format << " " << c.value;
}

TEST(Format, FloatToStr)
{
    EXPECT_EQ(FloatToStr(0), "0");
    EXPECT_EQ(FloatToStr(1.5), "1.5");
    EXPECT_EQ(FloatToStr(-0.1), "-0.1");
    // The sum is stored as 0.30000000000000004; the output has too few digits to show the tail.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(1.25e-7), "1.25E-7");
    EXPECT_EQ(FloatToStr(123456789012345.0), "123456789012345");
}
