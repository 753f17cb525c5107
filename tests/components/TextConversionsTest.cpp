// The text conversions every editor offers: case and initial capitals, the character
// kinds, SQL lines into and out of a string variable, whole-word replacement, tabs and
// blanks.
#include "components/TextConversions.h"
#include "core/StrUtils.h"

#include <gtest/gtest.h>

using namespace zelvar::components;

TEST(EditorCaseConversions, TextRules)
{
    struct Case {
        QString (*convert)(const QString&);
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {upperCaseText, "select ａｂｃ", "SELECT ＡＢＣ"},
        {lowerCaseText, "SELECT ＡＢＣ", "select ａｂｃ"},
        {toggleCaseText, "Select", "SELECT"},
        {toggleCaseText, "SELECT", "select"},
        // Several lines: words only; strings and comments as written.
        {initCapText, "select 'abc def' x\n-- some comment\nfrom emp_table",
         "Select 'abc def' X\n-- some comment\nFrom Emp_Table"},
        // One line: everything, strings included.
        {initCapText, "select 'abc def'", "Select 'Abc Def'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.convert(QString::fromUtf8(c.text)).toStdString(), c.expected) << c.text;
}

TEST(VariableConversion, SqlLinesBecomeAssignmentsAndComeBack)
{
    const QStringList sql{QStringLiteral("SELECT *"), QStringLiteral("FROM EMP")};
    const QStringList basic = SqlToVariableLines(sql, QStringLiteral("wSQL"));
    EXPECT_EQ(basic,
              (QStringList{QStringLiteral("wSQL = \"\""), QStringLiteral("wSQL = wSQL & \"SELECT * \""),
                           QStringLiteral("wSQL = wSQL & \"FROM EMP\"")}));
    EXPECT_EQ(VariableToSqlLines(basic, QStringLiteral("wSQL")), sql);

    // A line that mentions the variable is left out; with nothing left, no lines at all.
    const QStringList tabbed =
        SqlToVariableLines({QStringLiteral("wSQL = 1"), QStringLiteral("SELECT\t1")}, QStringLiteral("wSQL"));
    ASSERT_EQ(tabbed.size(), 2);
    EXPECT_TRUE(tabbed[1].startsWith(QStringLiteral("wSQL = wSQL & \"SELECT ")) &&
                tabbed[1].endsWith(QStringLiteral(" 1\"")) && !tabbed[1].contains(QLatin1Char('\t')));
    EXPECT_TRUE(SqlToVariableLines({QStringLiteral("wSQL")}, QStringLiteral("wSQL")).isEmpty());
    // Lines of other variables are not taken back.
    EXPECT_EQ(VariableToSqlLines({QStringLiteral("s = s & \"A\""), QStringLiteral("  q = q & \"B \"  ")},
                                 QStringLiteral("q")),
              QStringList{QStringLiteral("B")});

    struct Case {
        const char* line;
        bool blank;
    };
    for (const Case& c : {Case{"SELECT A,", false}, Case{"  -- note", false}, Case{"rem x", false},
                          Case{"/* a", false}, Case{"a */", false}, Case{"IN (", false}, Case{"F(X)", false},
                          Case{"FROM EMP", true}, Case{"WHERE A = 1", true}})
        EXPECT_EQ(NeedsTrailingBlank(QString::fromUtf8(c.line)), c.blank) << c.line;
}

TEST(CharKinds, TheSevenConversions)
{
    const QString text = QStringLiteral("Ｓｅｌｅｃｔ abc ｶﾞｷﾞ カタ ひら");
    const QString expected[7] = {
        QStringLiteral("ｓｅｌｅｃｔ abc ｶﾞｷﾞ カタ ひら"),
        QStringLiteral("ＳＥＬＥＣＴ ABC ｶﾞｷﾞ カタ ひら"),
        QStringLiteral("Ｓｅｌｅｃｔ Abc ｶﾞｷﾞ カタ ひら"),
        QStringLiteral("Select abc ｶﾞｷﾞ ｶﾀ ひら"),
        QStringLiteral("Ｓｅｌｅｃｔ　ａｂｃ　ガギ　カタ　ひら"),
        QStringLiteral("Ｓｅｌｅｃｔ abc ｶﾞｷﾞ カタ ヒラ"),
        QStringLiteral("Ｓｅｌｅｃｔ abc ｶﾞｷﾞ かた ひら"),
    };
    for (int kind = 1; kind <= 7; ++kind)
        EXPECT_EQ(convertCharKind(text, kind), expected[kind - 1]) << kind;
    EXPECT_EQ(convertCharKind(text, 0), text);
}

TEST(WholeWordReplace, OnlyWholeOccurrences)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    };
    const Case cases[] = {
        {":ID :IDX (:ID)", ":ID", "?ID?", "?ID? :IDX (?ID?)"},
        {"EMP EMPNO X.EMP EMP_2 EMP", "EMP", "T", "T EMPNO X.T EMP_2 T"},
        {"A$B A", "A", "Z", "A$B Z"},
        {"no match", "", "X", "no match"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceWhole(QString::fromUtf8(c.text), QString::fromUtf8(c.from), QString::fromUtf8(c.to)),
                  QString::fromUtf8(c.expected))
            << c.text;
}

TEST(TabsAndBlanks, WholeRunsOfTheTabWidth)
{
    struct Case {
        const char* text;
        int width;
        const char* tabs;   // blanks to tabs
        const char* blanks; // and back
    };
    const Case cases[] = {
        {"A    B\n    C", 4, "A\tB\n\tC", "A    B\n    C"},
        // a shorter run stays; a longer one keeps its rest
        {"   X", 4, "   X", "   X"},
        {"      X", 4, "\t  X", "      X"},
        {"  X", 2, "\tX", "  X"},
        // full-width blanks are no blanks here
        {"\u3000\u3000X", 2, "\u3000\u3000X", "\u3000\u3000X"},
    };
    for (const Case& c : cases) {
        const QString tabs = SpacesToTab(QString::fromUtf8(c.text), c.width);
        EXPECT_EQ(tabs, QString::fromUtf8(c.tabs)) << c.text;
        EXPECT_EQ(TabToSpaces(tabs, c.width), QString::fromUtf8(c.blanks)) << c.text;
    }
}

TEST(VariableConversion, EachAssignmentShapeComesBack)
{
    struct Case {
        const char* line;
        const char* sql; // nullptr: the line gives nothing
    };
    const Case cases[] = {
        {"wSQL = wSQL & \"SELECT * \"", "SELECT *"},
        {"wSQL=wSQL&\"FROM EMP\"", "FROM EMP"},
        // full-width blanks around the line are trimmed too
        {"\u3000 wSQL = wSQL & \"WHERE A = 1\" \u3000", "WHERE A = 1"},
        // the initialisation and lines of other code give nothing
        {"wSQL = \"\"", nullptr},
        {"Dim x As String", nullptr},
        // an assignment without the variable on the right keeps what follows "="
        {"wSQL = \"ORDER BY 1\"", "\"ORDER BY 1\""},
    };
    for (const Case& c : cases) {
        const QStringList out = VariableToSqlLines({QString::fromUtf8(c.line)}, QStringLiteral("wSQL"));
        if (c.sql)
            EXPECT_EQ(out, QStringList{QString::fromUtf8(c.sql)}) << c.line;
        else
            EXPECT_TRUE(out.isEmpty()) << c.line;
    }
}

TEST(EditorCaseConversions, InitialCapitalsByTokens)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // quoted names, block comments and strings stay; words after ":=" and "." change
        {"x := \"my_col\" + t.col_a;\n/* keep me */ y", "X := \"my_col\" + T.Col_A;\n/* keep me */ Y"},
        {"begin\r\n  null; -- done\r\nend;", "Begin\r\n  Null; -- done\r\nEnd;"},
        // the tokenizer ends an open string at its line's end: the next line's words change
        {"a := 'open\nb", "A := 'open\nB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(initCapText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}
