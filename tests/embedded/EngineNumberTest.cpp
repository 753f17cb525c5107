// Exact NUMBER values, column types as the server enforces them, CREATE TABLE AS SELECT,
// scalar subqueries and long expressions: tables of statements with what they must give.

#include "EngineTestSupport.h"
#include "embedded/EngineInternal.h"
#include "embedded/sql/Decimal.h"

#include <thread>

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

// A number as Oracle writes it: exact for every form the engine hands out.
std::string numberCell(const Value& v)
{
    // A Real is written from its double by numberText, so 0.3 comes out as .3; the other kinds go
    // through the shared cellText.
    if (v.kind == Value::Real) return numberText(v.d);
    return zelvar::test::cellText(v);
}

} // namespace

// Gives the tests a way to read results as exact text, since comparing them as doubles would hide
// the digits at stake. Both helpers run in the fixture's session, so they see tables and rows that
// a test has created there without a commit. The EngineNumberSteps tests do without this fixture
// and call the number functions directly.
class EngineNumber : public zelvar::test::EngineFixture {
protected:
    // The single value of a query, numbers as Oracle writes them.
    std::string value(const std::string& sql, const std::vector<Value>& binds = {})
    {
        auto st = app->prepare(sql);
        // Bind positions start at 1 while the vector starts at 0.
        for (size_t k = 0; k < binds.size(); ++k)
            st->bind(int(k + 1), binds[k]);
        auto cursor = st->execute();
        std::vector<Value> row;
        if (!cursor || !cursor->next(row) || row.empty()) return "<no row>";
        return numberCell(row[0]);
    }
    // Keeps the rows in the order in which the cursor gives them, so it can check an ORDER BY.
    // Pass queries only: the cursor is used without a test for null.
    std::vector<std::string> column(const std::string& sql)
    {
        auto cursor = app->prepare(sql)->execute();
        std::vector<std::string> out;
        std::vector<Value> row;
        while (cursor->next(row))
            out.push_back(numberCell(row[0]));
        return out;
    }
};

TEST_F(EngineNumber, ArithmeticIsExact)
{
    struct Case {
        const char* expression;
        const char* text;
    };
    // Division shows the limit of a NUMBER, twenty base-100 digits. 1 / 3 fills them with 40
    // threes, but in 10 / 3 the leading 3 takes a whole base-100 digit, which leaves 39. The cut
    // also explains why 1 / 3 * 3 is less than 1. Other rows go past the 64-bit integer range,
    // round halves away from zero and give MOD the sign of its first operand. A TO_CHAR format
    // without FM keeps a blank for the sign, hence " 0.13".
    const Case cases[] = {
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"-123456789012345678901234567890", "-123456789012345678901234567890"},
        {"0.1 + 0.2", ".3"},
        {"0.1 * 3", ".3"},
        {"1 / 3", ".3333333333333333333333333333333333333333"},
        {"2 / 3", ".6666666666666666666666666666666666666667"},
        {"10 / 3", "3.33333333333333333333333333333333333333"},
        {"7 / 2", "3.5"},
        {"POWER(2, 100)", "1267650600228229401496703205376"},
        {"POWER(2, -2)", ".25"},
        {"POWER(10, 38) - 1", "99999999999999999999999999999999999999"},
        {"9223372036854775807 + 1", "9223372036854775808"},
        {"-9223372036854775807 * 10", "-92233720368547758070"},
        {"12345678901234567890.5 + 1", "12345678901234567891.5"},
        {"1.000000000000000000001 - 1", ".000000000000000000001"},
        {"0.3 - 0.1 - 0.2", "0"},
        {"ROUND(2.675, 2)", "2.68"},
        {"ROUND(-2.5)", "-3"},
        {"TRUNC(-2.675, 2)", "-2.67"},
        {"ROUND(1234.567, -2)", "1200"},
        {"ROUND(1 / 3, 38)", ".33333333333333333333333333333333333333"},
        {"MOD(10.5, 3)", "1.5"},
        {"MOD(-7, 3)", "-1"},
        {"CEIL(-1.5)", "-1"},
        {"FLOOR(-1.5)", "-2"},
        {"ABS(-0.000000000000000000000000000001)", ".000000000000000000000000000001"},
        {"SIGN(-0.0001)", "-1"},
        {"TO_NUMBER('0.30000000000000000000000000001') * 10", "3.0000000000000000000000000001"},
        {"TO_NUMBER('1e-6')", ".000001"},
        // TO_CHAR without and with a format
        {"TO_CHAR(1e-6)", ".000001"},
        {"TO_CHAR(1e38)", "100000000000000000000000000000000000000"},
        {"TO_CHAR(1 / 3)", ".3333333333333333333333333333333333333333"},
        {"TO_CHAR(-0.5)", "-.5"},
        {"TO_CHAR(123456789012345678901234567890.123, 'FM999999999999999999999999999999.000')",
         "123456789012345678901234567890.123"},
        {"TO_CHAR(0.125, '0.99')", " 0.13"},
        {"TO_CHAR(-1234.5, 'FM9,999.00')", "-1,234.50"},
        {"TO_CHAR(0.1 + 0.2, 'FM0.00000000000000000000')", "0.30000000000000000000"},
        // comparison and conditional functions see the exact values
        {"CASE WHEN 0.1 + 0.2 = 0.3 THEN 'eq' ELSE 'ne' END", "eq"},
        {"CASE WHEN 1 / 3 * 3 < 1 THEN 'lt' ELSE 'ge' END", "lt"},
        {"DECODE(0.1 + 0.2, 0.3, 'match', 'none')", "match"},
        {"GREATEST(0.1 + 0.2, 0.3, 0.29999999999999999999)", ".3"},
        {"NVL(NULL, 1 / 4)", ".25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(std::string("SELECT ") + c.expression + " FROM DUAL"), c.text) << c.expression;
}

TEST(EngineNumberSteps, AKeptDecimalCountsOnlyWhileItGivesTheDouble)
{
    // a REAL made by the number steps keeps its decimal for the next step
    Value v = realOfDecimal(25, 1);
    // realOfDecimal takes the digits and the scale: 25 with scale 1 is 2.5.
    EXPECT_EQ(numberText(v.d), "2.5");
    Value sum = numberArithmetic('+', v, realOfDecimal(1, 2));
    ASSERT_EQ(sum.kind, Value::Real);
    EXPECT_EQ(numberText(sum.d), "2.51");
    // 2.51 * 2.51 is exactly 6.3001. The step starts from the decimal that the addition kept.
    EXPECT_EQ(numberText(numberArithmetic('*', sum, sum).d), "6.3001");
    // a double changed in place, the kept decimal left behind: the steps read the double
    v.d = 0.1;
    // The decimal kept in v still says 2.5. Had the step trusted it the result would be 3.5, so it
    // must notice that it no longer matches the double.
    EXPECT_EQ(numberText(numberArithmetic('+', v, Value::integer(1)).d), "1.1");
    sum.d = -7.125;
    EXPECT_EQ(numberText(numberArithmetic('-', sum, realOfDecimal(5, 1)).d), "-7.625");
    int order = 0;
    // The comparison has to follow the same rule: sum holds a stale decimal, the other operand was
    // made from a plain double, and they must still count as equal.
    ASSERT_TRUE(numberOrder(sum, Value::real(-7.125), order));
    EXPECT_EQ(order, 0);
}

TEST(EngineNumberSteps, ShortStepsGiveTheValueStepsNumbers)
{
    // every pair of these operands, each operator: where the short steps give a number it is the
    // value numberArithmetic gives, to the bit and with the same kept decimal
    const Value operands[] = {
        Value::integer(0),
        Value::integer(7),
        Value::integer(-7),
        Value::integer(-1),
        Value::integer(3),
        Value::integer(INT64_MAX),
        Value::integer(INT64_MIN),
        Value::integer(999999999999999),
        Value::integer(1000000000000000000),
        realOfDecimal(5, 1),
        realOfDecimal(-25, 2),
        realOfDecimal(1, 22),
        realOfDecimal(999999999999999, 3),
        realOfDecimal(123456789012345, 14),
        realOfDecimal(-1, 15),
        Value::real(0.1), // (without a kept decimal)
        Value::real(-2.5),
        Value::real(3.0),
        Value::real(1e20),
    };
    // Counts the operations that the short steps really answered. Without it the test would pass
    // even if they declined every pair.
    int shortOnes = 0;
    for (const Value& a : operands)
        for (const Value& b : operands) {
            ShortNumber x, y, r;
            const bool aShort = shortNumberOf(a, false, x);
            // Of all the operands only 1e20 has no short form; both ends of the 64-bit range and
            // the scale of 22 must be accepted.
            ASSERT_EQ(aShort, a.kind == Value::Integer || a.d != 1e20);
            if (!aShort || !shortNumberOf(b, false, y)) continue;
            // Used in failure messages only, so turning large integers into doubles does no harm
            // here.
            const std::string pair = numberText(a.kind == Value::Real ? a.d : double(a.i)) + ", " +
                                     numberText(b.kind == Value::Real ? b.d : double(b.i));
            // The std::string matters: looping over the bare literal would also visit its closing
            // zero character as a fifth operator.
            for (char op : std::string("+-*/")) {
                Value want;
                int error = 0;
                // Some pairs divide by zero and make numberArithmetic throw. The code is kept
                // rather than failing at once, because the short step may rightly decline that
                // pair.
                try {
                    want = numberArithmetic(op, a, b);
                } catch (const OraError& e) {
                    error = e.code;
                }
                // Declining is a valid answer and not an error; only a number that is given has to
                // be right.
                if (!shortArithmetic(op, x, y, r)) continue;
                ++shortOnes;
                // If the full step threw, the short one must not have given a number: 7 / 0 has to
                // be declined.
                ASSERT_EQ(error, 0) << op << " " << pair;
                const Value got = valueOfShort(r);
                EXPECT_EQ(got.kind, want.kind) << op << " " << pair;
                EXPECT_EQ(got.i, want.i) << op << " " << pair;
                // Compares the doubles for equality without a tolerance, since a difference in the
                // last bit would make results depend on the path taken.
                EXPECT_EQ(got.d, want.d) << op << " " << pair;
                // With no text in the full result, the comparison of kind, i and d above leaves no
                // digits unseen.
                EXPECT_TRUE(want.s.empty());
            }
            // MOD and the order: the same numbers
            Value mod = numberModulo(a, b);
            // numberModulo was called outside a try, so it must not throw for a zero divisor,
            // unlike the division above.
            if (shortModulo(x, y, r)) {
                // Starts at a value other than the expected 0, so a numberOrder that returned true
                // without setting it would be noticed.
                int same = 1;
                ASSERT_TRUE(numberOrder(valueOfShort(r), mod, same)) << "MOD " << pair;
                EXPECT_EQ(same, 0) << "MOD " << pair;
            }
            // The two starting values differ from each other and from any order of -1, 0 or 1, so
            // an output left unset cannot look like agreement.
            int want = 2, got = 3;
            ASSERT_TRUE(numberOrder(a, b, want));
            if (shortOrder(x, y, got)) EXPECT_EQ(got, want) << pair;
        }
    // Eighteen operands have a short form, which makes 18 * 18 * 4 = 1296 operations. More than
    // 500 of them must take the short path.
    EXPECT_GT(shortOnes, 500);
}

TEST_F(EngineNumber, NumberErrors)
{
    struct Case {
        const char* sql;
        int code;
    };
    // Dividing by zero gives the same code for whole and decimal operands. The last row reaches
    // 1E126, just past what a NUMBER can hold, and must raise an overflow instead of giving a
    // rounded value.
    const Case cases[] = {
        {"SELECT 1 / 0 FROM DUAL", 1476},
        {"SELECT 1.5 / 0 FROM DUAL", 1476},
        {"SELECT 'x' + 1 FROM DUAL", 1722},
        {"SELECT TO_NUMBER('1,2x') FROM DUAL", 1722},
        {"SELECT POWER(10, 125) * 10 FROM DUAL", 1426},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.sql).code, c.code) << c.sql;
}

TEST_F(EngineNumber, StoredValuesSumsAndOrderStayExact)
{
    // V takes any number and keeps its digits, while P rounds to two decimals, so the same input
    // can be checked in both forms.
    exec("CREATE TABLE T_NUM (ID NUMBER, V NUMBER, P NUMBER(12,2))");
    exec("INSERT INTO T_NUM VALUES (1, 0.1, 10.05)");
    exec("INSERT INTO T_NUM VALUES (2, 0.2, 20.1)");
    exec("INSERT INTO T_NUM VALUES (3, 123456789012345678901234567890.123, 0.3)");
    // Bound as text because a double could not carry the final 1 in the 29th decimal place.
    exec("INSERT INTO T_NUM VALUES (4, :1, :2)",
         {Value::text("0.30000000000000000000000000001"), Value::text("4")});
    exec("INSERT INTO T_NUM VALUES (5, 1 / 3, 1 / 3)");
    EXPECT_EQ(value("SELECT V FROM T_NUM WHERE ID = 3"), "123456789012345678901234567890.123");
    EXPECT_EQ(value("SELECT V FROM T_NUM WHERE ID = 4"), ".30000000000000000000000000001");
    EXPECT_EQ(value("SELECT V FROM T_NUM WHERE ID = 5"), ".3333333333333333333333333333333333333333");
    EXPECT_EQ(value("SELECT P FROM T_NUM WHERE ID = 5"), ".33");
    EXPECT_EQ(value("SELECT V + 1 FROM T_NUM WHERE ID = 3"), "123456789012345678901234567891.123");
    EXPECT_EQ(value("SELECT SUM(V) FROM T_NUM WHERE ID <= 2"), ".3");
    // 10.05 + 20.1 + 0.3 + 4 + 0.33 = 34.78. The third has been rounded on its way into P, so the
    // sum has two decimals.
    EXPECT_EQ(value("SELECT SUM(P) FROM T_NUM"), "34.78");
    // 30.15 / 2 = 15.075: the average is not cut to the scale of its column.
    EXPECT_EQ(value("SELECT AVG(P) FROM T_NUM WHERE ID <= 2"), "15.075");
    // The whole part takes 30 of the 40 digits, so the sum keeps ten decimals and the rest of the
    // third falls away.
    EXPECT_EQ(value("SELECT SUM(V) FROM T_NUM"), "123456789012345678901234567891.0563333333");
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_NUM WHERE V + 0 = 0.1 + 0"), "1");
    // The window adds up in the order of ID: 10.05 + 20.1 = 30.15 at the second row.
    EXPECT_EQ(value("SELECT S FROM (SELECT ID, SUM(P) OVER (ORDER BY ID) S FROM T_NUM) WHERE ID = 2"),
              "30.15");
    EXPECT_EQ(column("SELECT ID FROM T_NUM WHERE ID <> 3 ORDER BY V DESC"),
              (std::vector<std::string>{"5", "4", "2", "1"}));
    exec("INSERT INTO T_NUM VALUES (6, -123456789012345678901234567890, -1)");
    EXPECT_EQ(column("SELECT ID FROM T_NUM ORDER BY V"),
              (std::vector<std::string>{"6", "1", "2", "4", "5", "3"}));
    EXPECT_EQ(column("SELECT ID FROM T_NUM WHERE V < 0 OR V > 1 ORDER BY ID"),
              (std::vector<std::string>{"3", "6"}));
    // Row 4 lies above 0.3 by only 1E-29. Compared as doubles the two would be equal and the row
    // would be lost.
    EXPECT_EQ(column("SELECT ID FROM T_NUM WHERE V > 0.3 AND V <= .34 ORDER BY ID"),
              (std::vector<std::string>{"4", "5"}));
    // BETWEEN includes both ends, so rows 3 (0.3) and 1 (10.05) belong to the result.
    EXPECT_EQ(column("SELECT ID FROM T_NUM WHERE P BETWEEN 0.3 AND 10.05 ORDER BY P"),
              (std::vector<std::string>{"3", "5", "4", "1"}));
}

// Every session worker is a fresh thread whose decimal helpers start with nothing cached: sums
// and averages that align two different scales in one step must work there as on a warm thread.
TEST_F(EngineNumber, MixedScalesOnAFreshThread)
{
    // Each case brings two scales together. For 1 + 0.25 the 1 becomes 100 at scale 2, and 100 +
    // 25 gives 1.25. For the MOD, 1E20 is 1E24 units of 0.0001 and 0.0003 is 3 of them; 1E24
    // leaves 1 when divided by 3, hence .0001.
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT SUM(X) FROM (SELECT 1 X FROM DUAL UNION ALL SELECT 0.25 FROM DUAL)", "1.25"},
        {"SELECT AVG(X) FROM (SELECT 1 X FROM DUAL UNION ALL SELECT 0.25 FROM DUAL)", ".625"},
        {"SELECT SUM(X) FROM (SELECT 0.5 X FROM DUAL UNION ALL SELECT 1000000 FROM DUAL)", "1000000.5"},
        {"SELECT 1E-20 + 1E15 FROM DUAL", "1000000000000000.00000000000000000001"},
        {"SELECT COUNT(*) FROM DUAL WHERE 0.125 < 12345678901234567890.5", "1"},
        {"SELECT MOD(1E20, 0.0003) FROM DUAL", ".0001"},
    };
    for (const auto& c : cases) {
        std::string got;
        // A new thread for each case, so that nothing cached by one case helps the next. An
        // exception leaving a std::thread ends the whole program, so only statements that succeed
        // belong in this table.
        std::thread worker([&] { got = value(c.sql); });
        // got is written in the worker and read here; the join orders the two and keeps the
        // captured references alive.
        worker.join();
        EXPECT_EQ(got, c.expected) << c.sql;
    }
}

TEST_F(EngineNumber, ColumnTypesAreEnforced)
{
    // V counts bytes and VC characters, which is why both are there: a text of two Japanese
    // characters takes six bytes in UTF-8, too long for V but right for VC.
    exec("CREATE TABLE T_TYPES (V VARCHAR2(5), VC VARCHAR2(2 CHAR), C CHAR(3), N NUMBER(5,2), I NUMBER(3), "
         "D DATE, F NUMBER, K INTEGER)");
    struct Case {
        const char* sql;
        int code;            // 0: succeeds
        const char* message; // part of the error text
    };
    const Case cases[] = {
        {"INSERT INTO T_TYPES (V) VALUES ('abcdef')", 12899,
         "ORA-12899: value too large for column \"ZELVAR\".\"T_TYPES\".\"V\" (actual: 6, maximum: 5)"},
        {"INSERT INTO T_TYPES (V) VALUES ('日本')", 12899, "(actual: 6, maximum: 5)"},
        {"INSERT INTO T_TYPES (VC) VALUES ('日本')", 0, ""},
        {"INSERT INTO T_TYPES (VC) VALUES ('日本語')", 12899, "\"VC\" (actual: 3, maximum: 2)"},
        {"INSERT INTO T_TYPES (C) VALUES ('abcd')", 12899, "\"C\" (actual: 4, maximum: 3)"},
        {"INSERT INTO T_TYPES (V) VALUES (123456)", 12899, "(actual: 6, maximum: 5)"},
        {"INSERT INTO T_TYPES (N) VALUES (1234.5)", 1438, "ORA-01438: value larger than specified precision"},
        {"INSERT INTO T_TYPES (N) VALUES (999.995)", 1438, ""},
        {"INSERT INTO T_TYPES (I) VALUES (999.5)", 1438, ""},
        {"INSERT INTO T_TYPES (I) VALUES (-999.4)", 0, ""},
        {"INSERT INTO T_TYPES (N) VALUES ('abc')", 1722, "ORA-01722: invalid number"},
        {"INSERT INTO T_TYPES (N) SELECT 'x1' FROM DUAL", 1722, ""},
        {"INSERT INTO T_TYPES (D) VALUES (5)", 932, ""},
        {"INSERT INTO T_TYPES (V) SELECT 'too long' FROM DUAL", 12899, "\"V\" (actual: 8, maximum: 5)"},
        {"UPDATE T_TYPES SET V = 'too long'", 12899, "\"V\""},
        {"UPDATE T_TYPES SET N = 100000", 1438, ""},
        {"INSERT INTO T_TYPES (N, C, K) VALUES (123.456, 'ab', 2.5)", 0, ""},
        {"INSERT INTO T_TYPES (V, N) SELECT ENAME, 12.345 FROM EMP WHERE EMPNO = 7369", 0, ""},
    };
    for (const Case& c : cases) {
        // Accepted statements run here as well, give code 0 and leave the rows that are read after
        // the loop.
        OraError e = errorOf(c.sql);
        EXPECT_EQ(e.code, c.code) << c.sql << ": " << e.message;
        // An empty expected message is found in any text, so those rows check the code alone.
        EXPECT_NE(e.message.find(c.message), std::string::npos) << c.sql << ": " << e.message;
    }
    // rounded to the scale, CHAR blank padded everywhere and compared without the blanks
    EXPECT_EQ(value("SELECT N FROM T_TYPES WHERE C IS NOT NULL"), "123.46");
    EXPECT_EQ(value("SELECT K FROM T_TYPES WHERE C IS NOT NULL"), "3");
    // The stored value is 'ab ' with its blank, three characters long, though it equals the
    // literal 'ab'.
    EXPECT_EQ(value("SELECT LENGTH(C) FROM T_TYPES WHERE C = 'ab'"), "3");
    EXPECT_EQ(value("SELECT C || '|' FROM T_TYPES WHERE C = 'ab '"), "ab |");
    EXPECT_EQ(value("SELECT I FROM T_TYPES WHERE I IS NOT NULL"), "-999");
    // SMITH fills the five bytes of V exactly, and 12.345 is rounded up to 12.35.
    EXPECT_EQ(value("SELECT N FROM T_TYPES WHERE V = 'SMITH'"), "12.35");
}

TEST_F(EngineNumber, CreateTableAsSelectKeepsTypes)
{
    // Mixes plain columns with expressions, since the type of each new column has to be worked out
    // from what the SELECT yields: a number stays NUMBER after a division, and a date plus a
    // number is still a DATE.
    exec("CREATE TABLE T_CTAS AS SELECT EMPNO, ENAME, SAL * 2 AS DOUBLE_SAL, SAL / 3 AS THIRD, "
         "HIREDATE + 1 AS NEXT_DAY, UPPER(ENAME) AS UPPER_NAME, ENAME || '!' AS SHOUT FROM EMP");
    Rows types = query("SELECT COLUMN_NAME, DATA_TYPE FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'T_CTAS' "
                       "ORDER BY COLUMN_ID");
    EXPECT_EQ(types, (Rows{{"EMPNO", "NUMBER"},
                           {"ENAME", "VARCHAR2"},
                           {"DOUBLE_SAL", "NUMBER"},
                           {"THIRD", "NUMBER"},
                           {"NEXT_DAY", "DATE"},
                           {"UPPER_NAME", "VARCHAR2"},
                           {"SHOUT", "VARCHAR2"}}));
    // 800 / 3 with 39 digits, the last one rounded up. The column made from the expression has no
    // scale that would cut it.
    EXPECT_EQ(value("SELECT THIRD FROM T_CTAS WHERE EMPNO = 7369"),
              "266.666666666666666666666666666666666667");
    EXPECT_EQ(value("SELECT TO_CHAR(NEXT_DAY, 'YYYY-MM-DD') FROM T_CTAS WHERE EMPNO = 7369"), "1980-12-18");
    EXPECT_EQ(value("SELECT DOUBLE_SAL + 1 FROM T_CTAS WHERE EMPNO = 7369"), "1601");
    // the text column is as long as its longest value: a longer one is refused
    EXPECT_EQ(errorOf("INSERT INTO T_CTAS (SHOUT) VALUES ('A TEXT FAR TOO LONG FOR IT')").code, 12899);
}

TEST_F(EngineNumber, ScalarSubqueriesGiveOneRowAtMost)
{
    // More than one row is an error both in the select list and, in the next check, on the right
    // of an equals sign.
    EXPECT_EQ(errorOf("SELECT (SELECT ENAME FROM EMP) FROM DUAL").code, 1427);
    EXPECT_EQ(errorOf("SELECT DNAME FROM DEPT WHERE DEPTNO = (SELECT DEPTNO FROM EMP)").code, 1427);
    EXPECT_EQ(value("SELECT (SELECT ENAME FROM EMP WHERE EMPNO = 7369) FROM DUAL"), "SMITH");
    // A scalar subquery without a row gives null and not an error, which NVL then replaces.
    EXPECT_EQ(value("SELECT NVL((SELECT ENAME FROM EMP WHERE EMPNO = -1), 'none') FROM DUAL"), "none");
    // OPERATIONS has no employees, yet its cell is 0 and not null: COUNT without a GROUP BY gives
    // a row even when nothing matches.
    EXPECT_EQ(query("SELECT DNAME, (SELECT COUNT(*) FROM EMP E WHERE E.DEPTNO = D.DEPTNO) FROM DEPT D "
                    "ORDER BY DEPTNO"),
              (Rows{{"ACCOUNTING", "3"}, {"RESEARCH", "5"}, {"SALES", "6"}, {"OPERATIONS", "0"}}));
    // With IN the subquery may return many rows, so the limit of one must not be applied here. The
    // 14 agrees with 3 + 5 + 6 above.
    EXPECT_EQ(value("SELECT COUNT(*) FROM EMP WHERE DEPTNO IN (SELECT DEPTNO FROM DEPT)"), "14");
    EXPECT_EQ(
        value("SELECT COUNT(*) FROM DEPT D WHERE EXISTS (SELECT 1 FROM EMP E WHERE E.DEPTNO = D.DEPTNO)"),
        "3");
}

TEST_F(EngineNumber, CaseFoldingCoversFullWidthLetters)
{
    // Letters outside ASCII change case too, and characters without case, such as 日本, pass through
    // unchanged.
    EXPECT_EQ(query("SELECT UPPER('ａｂｃｘｙｚ'), LOWER('ＡＢＣＸＹＺ'), UPPER('éàç'), LOWER('ÉÀÇ'), "
                    "UPPER('abc日本') FROM DUAL"),
              (Rows{{"ＡＢＣＸＹＺ", "ａｂｃｘｙｚ", "ÉÀÇ", "éàç", "ABC日本"}}));
}

TEST_F(EngineNumber, LongExpressionsOfAThousandOperands)
{
    // n counts operands and not operators, so n = 1000 puts 999 operators into the statement.
    auto repeat = [](const std::string& first, const std::string& op, const std::string& operand, int n) {
        std::string out = first;
        for (int k = 1; k < n; ++k)
            out += op + operand;
        return out;
    };
    EXPECT_EQ(value("SELECT " + repeat("1", " + ", "1", 1000) + " FROM DUAL"), "1000");
    EXPECT_EQ(value("SELECT LENGTH(" + repeat("'a'", " || ", "'a'", 1000) + ") FROM DUAL"), "1000");
    // A thousand tenths make exactly 100; added up as binary doubles they would drift away from
    // it.
    EXPECT_EQ(value("SELECT " + repeat("0.1", " + ", "0.1", 1000) + " FROM DUAL"), "100");
    // left to right, * before +, - keeps its order
    EXPECT_EQ(value("SELECT " + repeat("1000", " - ", "2 * 0.5", 1000) + " FROM DUAL"), "1");
    // The date is the first operand, so 999 days are added. 2024 has 366 days and 2025 has 365,
    // which leaves 268 days after 2026-01-01, and that is 26 September.
    EXPECT_EQ(value("SELECT TO_CHAR(" + repeat("DATE '2024-01-01'", " + ", "1", 1000) +
                    ", 'YYYY-MM-DD') FROM DUAL"),
              "2026-09-26");
    // A single null operand makes the whole sum null, however long the chain is.
    EXPECT_EQ(value("SELECT " + repeat("SAL", " + ", "NULL", 500) + " FROM EMP WHERE EMPNO = 7369"),
              "<null>");
    // SMITH has 5 letters and the 299 further operands add one hyphen each.
    EXPECT_EQ(value("SELECT " + repeat("ENAME", " || ", "'-'", 300) + " FROM EMP WHERE EMPNO = 7369").size(),
              5u + 299u);
    EXPECT_EQ(value("SELECT " + repeat("2", " * ", "1", 1000) + " FROM DUAL"), "2");
}

TEST_F(EngineNumber, NumbersBoundAsTextAreStoredExactly)
{
    // Array binds and the loader send numbers as text: short plain ones are read without the
    // full parse, every other form with it; both must store what Oracle stores.
    exec("CREATE TABLE T_TEXTNUM (ID NUMBER, N NUMBER(5,2), I NUMBER(3), F NUMBER)");
    struct Case {
        const char* column;
        const char* text;
        const char* stored; // or the error code
    };
    // Halves are judged on the written digits: 1.005 gives 1.01, although the nearest double lies
    // below it and would round to 1. Leading zeros, a bare point at either end and an exponent are
    // accepted, but a lone sign or a second point is no number. The sign of -0 is dropped.
    const Case cases[] = {
        {"N", "1.005", "1.01"},
        {"N", "-0.005", "-.01"},
        {"N", "123.456", "123.46"},
        {"N", "999.994", "999.99"},
        {"N", "999.995", "1438"},
        {"N", "1234.5", "1438"},
        {"N", "007", "7"},
        {"N", "5.", "5"},
        {"N", ".5", ".5"},
        {"N", "1e2", "100"},
        {"N", "-", "1722"},
        {"N", "1.2.3", "1722"},
        {"I", "999.5", "1438"},
        {"I", "-999.4", "-999"},
        {"I", "0012", "12"},
        {"F", "0.1", ".1"},
        {"F", "-0", "0"},
        {"F", "123456789012345", "123456789012345"},
        {"F", "3.14159265358979", "3.14159265358979"},
        {"F", "1234567890123456789", "1234567890123456789"},
    };
    int id = 0;
    for (const Case& c : cases) {
        // Every case gets its own ID, also the refused ones, so the query below finds only the row
        // of this case.
        ++id;
        // The column name is joined into the text because a bind can stand for a value but not for
        // a name.
        auto st = app->prepare(std::string("INSERT INTO T_TEXTNUM (ID, ") + c.column + ") VALUES (:1, :2)");
        st->bind(1, Value::integer(id));
        st->bind(2, Value::text(c.text));
        std::string got;
        try {
            st->execute();
            got =
                value(std::string("SELECT ") + c.column + " FROM T_TEXTNUM WHERE ID = " + std::to_string(id));
        } catch (const OraError& e) {
            // An error code cannot be mistaken for a stored number here: the refused cases aim at
            // N and I, neither of which can hold 1438 or 1722.
            got = std::to_string(e.code);
        }
        EXPECT_EQ(got, c.stored) << c.column << " <- '" << c.text << "'";
    }
}

TEST_F(EngineNumber, DatesBoundAsTextAreStoredAsDates)
{
    // A text already in the stored form goes in unchanged without being read; every other
    // form is read and written again, and a text that is no date is refused.
    exec("CREATE TABLE T_TEXTDATE (ID NUMBER, D DATE)");
    // A T between date and time is accepted, a fraction of a second is dropped, and a date alone
    // means midnight. The last two texts have the shape of the stored form but name month 13 and
    // day 0, so the shape alone must not let a text through.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-02-03 04:05:06", "2026-02-03 04:05:06"}, {"0099-12-31 23:59:59", "0099-12-31 23:59:59"},
        {"2026-02-03T04:05:06", "2026-02-03 04:05:06"}, {"2026-02-03 04:05:06.789", "2026-02-03 04:05:06"},
        {"2026-02-03", "2026-02-03 00:00:00"},          {"2026-13-03 04:05:06", "ORA-01861"},
        {"2026-02-00 04:05:06", "ORA-01861"},
    };
    int id = 0;
    for (const auto& [text, stored] : cases) {
        ++id;
        auto st = app->prepare("INSERT INTO T_TEXTDATE (ID, D) VALUES (:1, :2)");
        st->bind(1, Value::integer(id));
        st->bind(2, Value::text(text));
        std::string got;
        try {
            st->execute();
            got = value("SELECT TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS') FROM T_TEXTDATE WHERE ID = " +
                        std::to_string(id));
        } catch (const OraError& e) {
            // The first nine characters are the code, as in ORA-01861, so the table does not
            // depend on the wording that follows.
            got = e.message.substr(0, 9);
        }
        EXPECT_EQ(got, stored) << text;
    }
}
