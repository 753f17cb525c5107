// Parameter and macro discovery in statement texts.
#include "oci/OCIErrors.h"
#include "oci/OCIParams.h"

#include <gtest/gtest.h>

using zelvar::oci::expandMacros;
using zelvar::oci::scanMacroNames;
using zelvar::oci::scanParamNames;

TEST(ParamScan, FindsNamesOutsideLiteralsAndComments)
{
    // Names come out once each, in order of first appearance and in their first spelling, matched
    // without regard to case: :OWNER, :owner, :OWNER gives only OWNER. A colon starts no name
    // inside '...', "...", q'[...]' or a comment, nor as part of := .
    struct Case {
        const char* sql;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b", {"A", "b"}},
        {"SELECT * FROM T WHERE OWNER = :OWNER OR R_OWNER = :owner OR X = :OWNER", {"OWNER"}},
        {"SELECT ':NOT' FROM DUAL WHERE X = :YES", {"YES"}},
        {"SELECT \"A:B\" FROM T -- :C\nWHERE D = :D /* :E */", {"D"}},
        {"begin :X := 1; y := :Z; end;", {"X", "Z"}},
        {"SELECT * FROM T WHERE A = :1 AND B = :2", {"1", "2"}},
        {"SELECT * FROM T WHERE A = :NAME#1 AND B = :P$", {"NAME#1", "P$"}},
        {"SELECT q'[it's :no]' FROM T WHERE X = :Q", {"Q"}},
        {"SELECT TO_DATE('12:30', 'HH24:MI') FROM DUAL", {}},
        {"SELECT 'it''s :no' FROM T WHERE X = :AFTER", {"AFTER"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanParamNames(QString::fromUtf8(c.sql)), c.names) << c.sql;
}

TEST(ParamScan, MacrosExpandOnlyWhenGivenAValue)
{
    const QString sql = QStringLiteral("SELECT * FROM &TAB WHERE X = '&LIT' AND Y = &COND");
    EXPECT_EQ(scanMacroNames(sql, QLatin1Char('&')), (QStringList{"TAB", "COND"}));
    TOCIMacros macros;
    macros.Rebuild(scanMacroNames(sql, QLatin1Char('&')));
    // The lookup ignores case, so "tab" finds TAB. COND gets no value, and its &COND must
    // therefore stay in the expanded text as written.
    macros.MacroByName(QStringLiteral("tab"))->SetAsString(QStringLiteral("EMP"));
    EXPECT_EQ(expandMacros(sql, QLatin1Char('&'), macros),
              QStringLiteral("SELECT * FROM EMP WHERE X = '&LIT' AND Y = &COND"));
    // A null macro character turns the search off, so even a text full of & names yields none.
    EXPECT_TRUE(scanMacroNames(sql, QChar()).isEmpty());
}

TEST(ParamScan, RebuildKeepsValuesOfNamesThatStay)
{
    TOCIParams params;
    params.Rebuild({"A", "B"});
    params.ParamByName(QStringLiteral("b"))->SetAsInteger(7);
    // B moves from index 1 to index 0 and must bring its 7 along; A is dropped, and C is new and
    // starts null.
    params.Rebuild({"B", "C"});
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.Items(0)->AsInteger(), 7);
    EXPECT_TRUE(params.Items(1)->IsNull());
    // For an unknown name FindParam answers nullptr, while ParamByName throws.
    EXPECT_EQ(params.FindParam(QStringLiteral("A")), nullptr);
    EXPECT_THROW(params.ParamByName(QStringLiteral("A")), EDatabaseError);
}

TEST(ParamScan, ParamValueConversions)
{
    TOCIParam p(QStringLiteral("P"));
    p.SetAsString(QString());
    EXPECT_TRUE(p.IsNull());
    p.SetAsString(QStringLiteral("12"));
    EXPECT_EQ(p.AsInteger(), 12);
    // Reading the text as a number converts only the result; the parameter itself stays a string.
    EXPECT_EQ(p.DataType, ftString);
    p.SetAsFloat(2.5);
    EXPECT_EQ(p.DataType, ftFloat);
    EXPECT_EQ(p.AsString(), QStringLiteral("2.5"));
    p.SetAsString(QStringLiteral("abc"));
    EXPECT_THROW(p.AsFloat(), EDatabaseError);
}
