// Casts to constrained numbers, statements of long flat chains and many branches, and the
// errors of incomplete statements: tables of statements with what they must give.

#include "EngineTestSupport.h"
#include "embedded/EngineInternal.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Runs generated and tabled statements to pin down how CAST rounds and refuses, which error an
// unfinished condition gives, and how long a chain of operators or branches may grow. repeat
// builds the text of a chain, value runs it in the fixture's session and returns the first cell as
// text, and errorOf catches the refusals. The statements either read or are refused, so no data
// passes from one test to another.
class EngineLimits : public zelvar::test::EngineFixture {
protected:
    std::string value(const std::string& sql)
    {
        auto cursor = app->prepare(sql)->execute();
        std::vector<Value> row;
        // "<no row>" stays distinct from "<null>", which is the text of a null cell.
        if (!cursor || !cursor->next(row) || row.empty()) return "<no row>";
        if (row[0].kind == Value::Real) return numberText(row[0].d);
        return zelvar::test::cellText(row[0]);
    }
    static std::string repeat(const std::string& first, const std::string& glue, const std::string& term,
                              int count)
    {
        // first is one of the count terms: repeat("1", "+", "1", 3) gives 1+1+1. A count below 1
        // still gives first.
        std::string out = first;
        for (int k = 1; k < count; ++k)
            out += glue + term;
        return out;
    }
};

TEST_F(EngineLimits, CastToConstrainedNumberRoundsAndChecksPrecision)
{
    struct Case {
        const char* expression;
        const char* text;
    };
    // Halves round away from zero, so -2.5 becomes -3 and 0.125 becomes .13. A negative scale
    // rounds left of the point: 1234.5 at scale -2 is 1200.
    const Case cases[] = {
        {"CAST(3.14159 AS NUMBER(5,2))", "3.14"},
        {"CAST(2.675 AS NUMBER(4,2))", "2.68"},
        {"CAST(-2.5 AS NUMBER(3))", "-3"},
        {"CAST(1234.5 AS NUMBER(6,-2))", "1200"},
        {"CAST('12.345' AS NUMBER(5,1))", "12.3"},
        {"CAST(1 / 3 AS NUMBER(38,38))", ".33333333333333333333333333333333333333"},
        {"CAST(7.5 AS INTEGER)", "8"},
        {"CAST(7.5 AS NUMBER)", "7.5"},
        {"CAST(NULL AS NUMBER(3))", "<null>"},
        {"CAST(0.125 AS DECIMAL(4,2))", ".13"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(std::string("SELECT ") + c.expression + " FROM DUAL"), c.text) << c.expression;
    // NUMBER(3,1) leaves two digits before the point, so 99.9 is its largest value.
    EXPECT_EQ(errorOf("SELECT CAST(123.4 AS NUMBER(3,1)) FROM DUAL").code, 1438);
    EXPECT_EQ(errorOf("SELECT CAST('x' AS NUMBER(3)) FROM DUAL").code, 1722);
    EXPECT_EQ(errorOf("SELECT CAST(1 AS NUMBER(39)) FROM DUAL").code, 1727);
}

TEST_F(EngineLimits, IncompleteConditionsAreMissingExpressions)
{
    const char* statements[] = {
        "SELECT * FROM EMP WHERE",
        "SELECT * FROM EMP WHERE EMPNO = 1 AND",
        "DELETE FROM EMP WHERE",
        "UPDATE EMP SET SAL = 1 WHERE",
    };
    for (const char* sql : statements) {
        OraError e = errorOf(sql);
        EXPECT_EQ(e.code, 936) << sql << ": " << e.message;
        EXPECT_EQ(e.message, "ORA-00936: missing expression") << sql;
    }
    // The statement is 23 characters long, so the offset points just past its end, where the
    // expression should have begun.
    EXPECT_EQ(errorOf("SELECT * FROM EMP WHERE").offset, 23);
}

TEST_F(EngineLimits, FlatChainsOfAnyLengthRun)
{
    // no nesting at all: only the length of the statement bounds them
    EXPECT_EQ(value("SELECT " + repeat("1", "+", "1", 2000) + " FROM DUAL"), "2000");
    // Code that went one call deeper for each operator would be some 20000 calls deep here.
    EXPECT_EQ(value("SELECT " + repeat("1", "+", "1", 20000) + " FROM DUAL"), "20000");
    EXPECT_EQ(value("SELECT LENGTH(" + repeat("'a'", "||", "'a'", 4000) + ") FROM DUAL"), "4000");
    // left to right with the usual precedence, exactly
    EXPECT_EQ(value("SELECT 1" + repeat("", "", "-0.1+0.1*2/2", 3000) + " FROM DUAL"), "1");
    // || and + are of one level: ('x' || 1) + 1 is no number
    EXPECT_EQ(errorOf("SELECT 'x' || " + repeat("1", "+", "1", 300) + " FROM DUAL").code, 1722);
}

TEST_F(EngineLimits, LongRunsOfConditionsAndBranchesRun)
{
    EXPECT_EQ(value("SELECT COUNT(*) FROM DUAL WHERE " + repeat("1 = 1", " AND ", "1 = 1", 10000)), "1");
    // Only the final 2 = 2 is true, so the whole run must be evaluated to find the row.
    EXPECT_EQ(
        value("SELECT COUNT(*) FROM DUAL WHERE " + repeat("1 = 0", " OR ", "1 = 0", 5000) + " OR 2 = 2"),
        "1");
    EXPECT_EQ(
        value("SELECT CASE WHEN " + repeat("1 = 1", " AND ", "1 = 1", 3000) + " THEN 'y' END FROM DUAL"),
        "y");
    EXPECT_EQ(value("SELECT COUNT(*), SUM(N) FROM (" +
                    repeat("SELECT 1 N FROM DUAL", " UNION ALL ", "SELECT 1 FROM DUAL", 10000) + ")"),
              "10000");
    // UNION removes duplicates across the branches: one 1 and 1199 times 2 leave two rows.
    EXPECT_EQ(value("SELECT COUNT(*) FROM (" +
                    repeat("SELECT 1 N FROM DUAL", " UNION ", "SELECT 2 FROM DUAL", 1200) + ")"),
              "2");
    // MINUS does not regroup: refused with the limit named
    OraError e = errorOf("SELECT COUNT(*) FROM (" +
                         repeat("SELECT 1 N FROM DUAL", " MINUS ", "SELECT 2 FROM DUAL", 600) + ")");
    // (a MINUS b) MINUS c differs from a MINUS (b MINUS c), so the nesting must stay as written,
    // and 600 branches pass the limit of 400.
    EXPECT_EQ(e.code, 3001) << e.message;
    EXPECT_NE(e.message.find("400"), std::string::npos) << e.message;
}
