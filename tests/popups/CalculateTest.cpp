// The expression evaluator through the built library's Calculate export, as a host
// reaches it: loaded by file name, looked up by name.
#include "popups/Calculate.h"

#include <QLibrary>
#include <gtest/gtest.h>

namespace {

using CalculateFn = std::int64_t (*)(const char16_t*);

CalculateFn calculateExport()
{
    // Static, so that all tests share one loaded library and the returned pointer stays usable.
    // Calling load() again once it is loaded just succeeds.
    static QLibrary library(QStringLiteral(ZELVAR_BIN_DIR "/libKalu32.so"));
    if (!library.load()) return nullptr;
    return reinterpret_cast<CalculateFn>(library.resolve("Calculate"));
}

TEST(Calculate, AmountsWithFourDecimalsRoundedAtEachStep)
{
    const CalculateFn calculate = calculateExport();
    ASSERT_NE(calculate, nullptr);
    struct Case {
        const char16_t* expr;
        // The result times 10000, as an integer: 70000 stands for 7.0000.
        std::int64_t amount;
    };
    // Rounding after every operation is part of the contract: 2/3*3 goes 0.6667, then 2.0001,
    // hence 20001 and not 20000. The last row is the largest whole number that fits, as one more
    // would exceed the 64-bit maximum of 9223372036854775807 once scaled.
    const Case cases[] = {
        {u"1+2*3", 70000},        {u"(1+2)*3", 90000},
        {u"8-3-2", 30000},        {u"8/4/2", 10000},
        {u"10/3", 33333},         {u"2/3*3", 20001}, // 2/3 is 0.6667 first
        {u" 1.5 * 2 ", 30000},    {u"(2+3", 50000},  // an unmatched "(" is dropped
        {u"(1.5+2)*3/4", 26250},  {u"0.00005+0", 0}, // half of the last decimal: to even
        {u"0.00015+0", 2},                           // and up to even
        {u"1/8", 1250},           {u"1/16", 625},
        {u"1/32", 312}, // 312.5 to even
        {u"3/32", 938}, // 937.5 to even
        {u"0-1/32", -312},        {u"1.5E3", 15000000},
        {u"2*(3+(4-1))", 120000}, {u"922337203685477", 9223372036854770000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.expr).toStdString());
        EXPECT_EQ(calculate(c.expr), c.amount);
    }
}

TEST(Calculate, WhatCannotBeEvaluatedGivesTheErrorMark)
{
    const CalculateFn calculate = calculateExport();
    ASSERT_NE(calculate, nullptr);
    // A sign is not accepted in front of an operand, which is why the test above writes a negative
    // value as 0-1/32. Blanks may surround a number but not stand in for an operator. In
    // 900000000000000*100 both operands fit and only the product overflows.
    const char16_t* const cases[] = {
        u"1+2)",
        u")",
        u"-5",
        u"2*-3",
        u"1++2",
        u"",
        u"   ",
        u"1 2",
        u"abc",
        u"2+x",
        u"1=1",
        u"=",
        u"7/0",
        u"7/(1-1)",
        u"1.2.3",
        u"922337203685478",
        u"900000000000000*100",
        u"1E",
    };
    for (const char16_t* expr : cases) {
        SCOPED_TRACE(QString::fromUtf16(expr).toStdString());
        EXPECT_EQ(calculate(expr), kCalculateError);
    }
    EXPECT_EQ(calculate(nullptr), kCalculateError);
}

TEST(Calculate, TokensAndPostfixOrder)
{
    // The blank stays in the token " 2", so whoever converts tokens to numbers has to cope with
    // it.
    EXPECT_EQ(TokenizeExpression(QStringLiteral("(1.5+ 2)*3")),
              QStringList({"(", "1.5", "+", " 2", ")", "*", "3"}));
    QStringList postfix;
    // Operators of equal rank leave in reading order: the "-" first releases "*" and "+", then
    // waits until 4 2 "/" is out. Releasing them later would compute 1+(6-2) style groupings,
    // which goes wrong for chains such as 8-3-2.
    ASSERT_TRUE(ExpressionToPostfix(TokenizeExpression(QStringLiteral("1+2*3-4/2")), postfix));
    EXPECT_EQ(postfix, QStringList({"1", "2", "3", "*", "+", "4", "2", "/", "-"}));
}

} // namespace
