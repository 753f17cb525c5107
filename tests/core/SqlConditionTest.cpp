// Conditions cut into operands and comparison operators, walked by characters so
// that double-byte names and literals stay whole.
#include "core/SqlCondition.h"

#include <gtest/gtest.h>

namespace {

struct ConditionCase {
    const char* text;
    bool withNvl; // NVL in the word list
    QStringList tokens;
    const char* joined;
};

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

const QStringList functionWords = {QStringLiteral("NVL"), QStringLiteral("IN"), QStringLiteral("NOT"),
                                   QStringLiteral("BETWEEN")};

class SplitSqlConditionCases : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(SplitSqlConditionCases, GivesTokensAndJoinedText)
{
    const ConditionCase& c = GetParam();
    QStringList tokens{QStringLiteral("left over")};
    QString joined = QStringLiteral("left over");
    SplitSqlCondition(u8(c.text), c.withNvl ? functionWords : QStringList{QStringLiteral("IN")}, 1, tokens,
                      joined);
    EXPECT_EQ(tokens, c.tokens) << c.text;
    EXPECT_EQ(joined, u8(c.joined)) << c.text;
}

QStringList toks(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    EdgeList, SplitSqlConditionCases,
    ::testing::Values(
        ConditionCase{"A = 1 AND B <> 2", true, toks({"A", "=", "1", "AND", "B", "<>", "2"}),
                      "A = 1 AND B <> 2"},
        ConditionCase{"A=1", true, toks({"A", "=", "1"}), "A = 1"},
        ConditionCase{"NAME LIKE'AB%' AND X = 1", true, toks({"NAME", "LIKE", "'AB%'", "AND", "X", "=", "1"}),
                      "NAME LIKE 'AB%' AND X = 1"},
        ConditionCase{"name like\"a b\"", true, toks({"name", "like", "\"a b\""}), "name like \"a b\""},
        ConditionCase{"NVL(A, 0) >= 5", true, toks({"NVL", "(A, 0)", ">=", "5"}), "NVL (A, 0) >= 5"},
        ConditionCase{"NVL(A, 0) >= 5", false, toks({"NVL(A, 0)", ">=", "5"}), "NVL(A, 0) >= 5"},
        ConditionCase{"C IN (1, 2)", true, toks({"C", "IN", "(1, 2)"}), "C IN (1, 2)"},
        ConditionCase{"'a b' = X", true, toks({"'a b'", "=", "X"}), "'a b' = X"},
        ConditionCase{"   ", true, toks({}), ""}, ConditionCase{"", true, toks({}), ""},
        // Separators other than blanks stay at the end of the token before them.
        ConditionCase{"A,B", true, toks({"A,", "B"}), "A, B"},
        ConditionCase{"X!=1 OR Y^=2 OR Z<=3", true,
                      toks({"X", "!=", "1", "OR", "Y", "^=", "2", "OR", "Z", "<=", "3"}),
                      "X != 1 OR Y ^= 2 OR Z <= 3"},
        // Operators inside a literal or a group are part of it.
        ConditionCase{"'a<>b' <> (c = d)", true, toks({"'a<>b'", "<>", "(c = d)"}), "'a<>b' <> (c = d)"},
        // A quote of the other kind closes the literal; a ")" too many makes the rest one token.
        ConditionCase{"'a\" b c", true, toks({"'a\"", "b", "c"}), "'a\" b c"},
        ConditionCase{"A) = B C", true, toks({"A) = B C"}), "A) = B C"},
        ConditionCase{"A@B\tC", true, toks({"A", "B\t", "C"}), "A B\t C"},
        // Japanese names and literals; the full-width blank separates like a blank.
        ConditionCase{"コード = 1", true, toks({"コード", "=", "1"}), "コード = 1"},
        ConditionCase{"コード　=　1", true, toks({"コード", "=", "1"}), "コード = 1"},
        ConditionCase{"名前 LIKE'ソース表%' AND 区分 <> 'ー'", true,
                      toks({"名前", "LIKE", "'ソース表%'", "AND", "区分", "<>", "'ー'"}),
                      "名前 LIKE 'ソース表%' AND 区分 <> 'ー'"},
        ConditionCase{"'東京　大阪' = 都市", true, toks({"'東京　大阪'", "=", "都市"}),
                      "'東京　大阪' = 都市"},
        // ー holds the byte of "[" and ソ, 表 that of "\": none of them opens a group.
        ConditionCase{"データー = 1", true, toks({"データー", "=", "1"}), "データー = 1"}));

TEST(SplitSqlCondition, JoinsWithTheGivenGap)
{
    QStringList tokens;
    QString joined;
    SplitSqlCondition(QStringLiteral("A=1"), {}, 3, tokens, joined);
    EXPECT_EQ(joined, QStringLiteral("A   =   1"));
    SplitSqlCondition(QStringLiteral("A=1"), {}, 0, tokens, joined);
    EXPECT_EQ(joined, QStringLiteral("A=1"));
}

} // namespace
