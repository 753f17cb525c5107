#include "components/Formater.h"

#include <gtest/gtest.h>

namespace {

QStringList format(TFormater& f, const QString& text)
{
    f.setSQL(text.split('\n'));
    f.FormatSQL();
    return f.FormatedSQL();
}

QString pad(int n)
{
    return QString(n, ' ');
}

} // namespace

TEST(FormaterTest, DefaultLayout)
{
    TFormater f;
    EXPECT_EQ(f.Version(), "Formater v1.2.1");
    const QString e = pad(8);
    EXPECT_EQ(
        format(f, "select a, b from t where x = 1 and y = 2"),
        (QStringList{"select", e + "a,", e + "b", "from", e + "t", "where", e + "x = 1", e + "and y = 2"}));
    // Source line breaks and spacing are dropped.
    EXPECT_EQ(format(f, "select\ta,\n   b\r\nfrom t"),
              (QStringList{"select", e + "a,", e + "b", "from", e + "t"}));
}

TEST(FormaterTest, SettingsAndClamps)
{
    TFormater f;
    const std::vector<std::pair<int, int>> field = {{3, 2}, {9, 8}, {1, 2}, {5, 4}, {6, 6}, {-4, 2}};
    for (auto [in, out] : field) {
        f.setFieldIndentCount(in);
        EXPECT_EQ(f.FieldIndentCount(), out) << in;
    }
    f.setKakkoIndentCount(9);
    EXPECT_EQ(f.KakkoIndentCount(), 1);
    f.setKakkoIndentCount(-1);
    EXPECT_EQ(f.KakkoIndentCount(), 1);
    f.setKakkoIndentCount(0);
    EXPECT_EQ(f.KakkoIndentCount(), 0);

    f.setFieldIndentCount(4);
    f.setIndentChar(icTab);
    f.setReturnBeforeAnd(false);
    f.setReturnBeforeComma(true);
    EXPECT_EQ(format(f, "select a, b from t where x = 1 and y = 2"),
              (QStringList{"select", "\t\t\t\ta", "\t\t\t\t, b", "from", "\t\t\t\tt", "where",
                           "\t\t\t\tx = 1 and", "\t\t\t\ty = 2"}));
}

TEST(FormaterTest, TokenJoiningAndSpacing)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"x count(*)", "x count(*)"},
        {"x count (*)", "x count(*)"},
        {"a<>b", "a <> b"},
        {"a != b", "a != b"},
        {"x>=1", "x >= 1"},
        {"x = -1", "x = -1"},
        {"a - 1", "a -1"},
        {"a||b", "a||b"},
        {"a | | b", "a || b"},
        {"a && b", "a && b"},
        {"s.t.u", "s.t.u"},
        {":x := 1", ":x := 1"},
        {"x in (1)", "x in(1)"},
        {"x IN (1)", "x IN (1)"},
        // a word before a parenthesis takes it without a blank, as strings between "0" and "9"
        // or "A" and "z" compare
        {"9 (1)", "9(1)"},
        {"99 (1)", "99 (1)"},
        {"z (1)", "z(1)"},
        {"_ (1)", "_(1)"},
        {"'it''s' x", "'it''s' x"},
        {"　 x", "x"},
    };
    TFormater f;
    f.setFunctions({"COUNT"});
    for (const Case& c : cases)
        EXPECT_EQ(format(f, QString::fromUtf8(c.in)).value(0), QString::fromUtf8(c.out)) << c.in;
}

TEST(FormaterTest, KeywordCase)
{
    TFormater f;
    f.setReserveWords({"values", "insert", "into", "select", "from"});
    f.setFunctions({"nvl"});
    f.setKeywordCase(kcUpperCase);
    EXPECT_EQ(format(f, "insert into t values (1)"), (QStringList{"INSERT INTO t", "VALUES(1)"}));
    f.setKeywordCase(kcInitCase);
    EXPECT_EQ(format(f, "SELECT nvl(A, 1), NVL from T").value(0), "Select");
    EXPECT_EQ(format(f, "SELECT nvl(A, 1), NVL from T").value(1), pad(8) + "nvl(A, 1),");
    EXPECT_EQ(format(f, "SELECT nvl(A, 1), NVL from T").value(2), pad(8) + "Nvl");
    f.setKeywordCase(kcLowerCase);
    EXPECT_EQ(format(f, "SELECT X FROM T"), (QStringList{"select", pad(8) + "X", "from", pad(8) + "T"}));
}

TEST(FormaterTest, CommentsAndSubqueries)
{
    TFormater f;
    f.setFieldIndentCount(4);
    EXPECT_EQ(format(f, "select a -- note\nfrom t /* c */ where x = 'a--b' and y = 1"),
              (QStringList{"select", "    a", "-- note", "from", "    t", "/* c */", "where",
                           "    x = 'a--b'", "    and y = 1"}));
    EXPECT_EQ(format(f, "select * from t where a in (select b from u) order by a"),
              (QStringList{"select", "    *", "from", "    t", "where", "    a in", "    (", "     select",
                           "         b", "     from", "         u", "    )", "order by", "    a"}));
    EXPECT_EQ(format(f, "x / y"), (QStringList{"x", "/ y"}));
    // HAVING begins a line but closes no clause level.
    EXPECT_EQ(
        format(f, "select a from t group by a having count(*) > 1"),
        (QStringList{"select", "    a", "from", "    t", "group by", "    a", "    having count(*) > 1"}));
}

TEST(FormaterTest, EmptyInputsAndDeepNesting)
{
    TFormater f;
    EXPECT_TRUE(format(f, "   ").isEmpty());
    format(f, "select 1");
    f.setSQL({});
    f.FormatSQL();
    EXPECT_TRUE(f.FormatedSQL().isEmpty()); // no stale result from the previous run

    // 200 nested brackets: the indentation stops growing at the deepest level and
    // the closing brackets still come back out.
    QString text = "select ";
    for (int i = 0; i < 200; ++i)
        text += "(a + ";
    text += "1";
    for (int i = 0; i < 200; ++i)
        text += ")";
    text += " from dual";
    const QStringList out = format(f, text);
    int maxIndent = 0;
    for (const QString& line : out)
        maxIndent = std::max<int>(maxIndent, line.size() - line.trimmed().size());
    EXPECT_LE(maxIndent, 8 * TFormater::MaxIndentLevels);
    EXPECT_EQ(out.last(), pad(8) + "dual");
    EXPECT_EQ(out.count(")"), 0);
    EXPECT_EQ(out.filter(")").size(), 200);
}

TEST(FormaterTest, JapaneseLinesTabsAndFullWidthKeywords)
{
    // Keywords change case in the formatter's own copy of the text: the lines given
    // stay as they are, and a second run gives the same result.
    TFormater f;
    f.setReserveWords({"select", "from", "ｗｈｅｒｅ"});
    f.setKeywordCase(kcUpperCase);
    const QStringList in = {"select\t'山田\t太郎' ｎａｍｅ", "from\tｔ\tｗｈｅｒｅ x = 1"};
    f.setSQL(in);
    const QStringList expected = {"SELECT", pad(8) + "'山田 太郎' ｎａｍｅ", "FROM",
                                  pad(8) + "ｔ ＷＨＥＲＥ x = 1"};
    for (int run = 0; run < 2; ++run) {
        f.FormatSQL();
        EXPECT_EQ(f.FormatedSQL(), expected) << run;
        EXPECT_EQ(f.SQL(), in);
    }
    f.setKeywordCase(kcLowerCase);
    EXPECT_EQ(format(f, "SELECT ＷＨＥＲＥ"), (QStringList{"select", pad(8) + "ｗｈｅｒｅ"}));
}

TEST(FormaterTest, LinesStayWholeAndApartAfterTheFormatterGoes)
{
    // Enough lines to fill several of the blocks the lines are made in, and one line longer
    // than a block holds.
    QStringList out;
    const QString longName = QString(20000, u'c');
    {
        TFormater f;
        QString text;
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("select a%1 from t%1\n").arg(i);
        text += "select " + longName + " from dual";
        out = format(f, text);
        f.setSQL({"select x from y"});
        f.FormatSQL(); // a second run of the same formatter
        EXPECT_EQ(f.FormatedSQL(), (QStringList{"select", pad(8) + "x", "from", pad(8) + "y"}));
    }
    ASSERT_EQ(out.size(), 4 * 3001);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(out[4 * i + 1], pad(8) + QStringLiteral("a%1").arg(i)) << i;
        ASSERT_EQ(out[4 * i + 3], pad(8) + QStringLiteral("t%1").arg(i)) << i;
    }
    EXPECT_EQ(out[4 * 3000 + 1], pad(8) + longName);
    // Every line ends with a zero where it is handed to C APIs, and a line changed or kept
    // on its own leaves the others as they were.
    for (const QString& line : out)
        ASSERT_EQ(line.utf16()[line.size()], 0) << line.toStdString();
    QString first = out[1];
    out[1].append(QStringLiteral(" changed"));
    out[2].replace(0, 1, QStringLiteral("F"));
    EXPECT_EQ(first, pad(8) + "a0");
    EXPECT_EQ(out[1], pad(8) + "a0 changed");
    EXPECT_EQ(out[2], "From");
    EXPECT_EQ(out[3], pad(8) + "t0");
    EXPECT_EQ(out[5], pad(8) + "a1");
    const QString kept = out[7];
    out.clear();
    EXPECT_EQ(kept, pad(8) + "t1");
}
