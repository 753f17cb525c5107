// PL/SQL expressions evaluated by the runner itself: the values and errors the SQL engine
// gives for the same expressions, three-valued conditions, and names resolved afresh as
// scopes come and go inside loops.

#include "EngineTestSupport.h"
#include "embedded/plsql/PlsqlExpr.h"

#include <map>

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

const char* const declarations = "DECLARE n NUMBER := 7; f NUMBER := 2.5; s VARCHAR2(30) := 'ab'; z NUMBER := 0; "
                                 "e VARCHAR2(10) := ''; big NUMBER := 12345678901234567890; b BOOLEAN := TRUE; ";

class EnginePlsqlExpression : public zelvar::test::EngineFixture {};

// Variables by name, nothing else.
class VariablesScope : public PlsqlScope {
public:
    std::map<std::string, Value> vars;
    const Value* variable(const PlsqlExpr& node) override
    {
        auto it = vars.find(node.name);
        return it == vars.end() ? nullptr : &it->second;
    }
    Value bind(const PlsqlExpr&) override { throw PlsqlNotNative{}; }
    Value field(const PlsqlExpr&) override { throw PlsqlNotNative{}; }
    bool collection(const PlsqlExpr&) override { return false; }
    Value item(const PlsqlExpr&, const Value&) override { throw PlsqlNotNative{}; }
    Value exists(const PlsqlExpr&, const Value&) override { throw PlsqlNotNative{}; }
    Value special(const PlsqlExpr&) override { throw PlsqlNotNative{}; }
    Value sqlCursor(const PlsqlExpr&) override { throw PlsqlNotNative{}; }
    bool ownFunction(const std::string&) override { return false; }
};

struct Expression {
    std::vector<Token> tokens;
    PlsqlExprPtr tree;
    explicit Expression(const std::string& text) : tokens(tokenize(text))
    {
        tree = parsePlsqlExpression(tokens, 0, endIndex(tokens));
    }
};

} // namespace

TEST_F(EnginePlsqlExpression, ValuesAreTheSqlEnginesValues)
{
    // the expression in PL/SQL, and the same over literals in SQL
    const std::pair<const char*, const char*> cases[] = {
        {"n + f * 2", "7 + 2.5 * 2"},
        {"n / 4", "7 / 4"},
        {"n / 3", "7 / 3"},
        {"f * f * f", "2.5 * 2.5 * 2.5"},
        {"big + 1", "12345678901234567890 + 1"},
        {"big * big", "12345678901234567890 * 12345678901234567890"},
        {"9223372036854775807 + n", "9223372036854775807 + 7"},
        {"-n - f", "-7 - 2.5"},
        {"- (n * 0.1)", "- (7 * 0.1)"},
        {"MOD(n, 3) + MOD(-n, 3) + MOD(n, z)", "MOD(7, 3) + MOD(-7, 3) + MOD(7, 0)"},
        {"MOD(f, 1) + MOD(big, 7)", "MOD(2.5, 1) + MOD(12345678901234567890, 7)"},
        {"s || n || f || NULL || e", "'ab' || 7 || 2.5 || NULL || ''"},
        {"n / 4 || s", "7 / 4 || 'ab'"},
        {"n + NULL", "7 + NULL"},
        {"NULL || e", "NULL || ''"},
        {"(n + 1) * (f - 0.5)", "(7 + 1) * (2.5 - 0.5)"},
        {"123456789012345678901234567890 + 0.5", "123456789012345678901234567890 + 0.5"},
        {"ABS(-n) + ABS(f - 10) + ABS(big * -1)", "ABS(-7) + ABS(2.5 - 10) + ABS(12345678901234567890 * -1)"},
        {"NVL(e, s) || NVL(n, 0) || NVL(NULL, f)", "NVL('', 'ab') || NVL(7, 0) || NVL(NULL, 2.5)"},
        {"UPPER(s || 'äöéａ') || LOWER('ÀBĆ' || s) || UPPER(e) || LOWER(n)",
         "UPPER('ab' || 'äöéａ') || LOWER('ÀBĆ' || 'ab') || UPPER('') || LOWER(7)"},
        {"CASE WHEN n > 7 THEN 'a' WHEN n = 7 THEN 'b' || f ELSE 'c' END",
         "CASE WHEN 7 > 7 THEN 'a' WHEN 7 = 7 THEN 'b' || 2.5 ELSE 'c' END"},
        {"CASE MOD(n, 3) WHEN 0 THEN 0 WHEN 1 THEN f * 2 END + CASE WHEN NULL = 1 THEN 1 END",
         "CASE MOD(7, 3) WHEN 0 THEN 0 WHEN 1 THEN 2.5 * 2 END + CASE WHEN NULL = 1 THEN 1 END"},
        {"CASE s WHEN 'x' THEN 1 WHEN 'ab' THEN 2 ELSE 3 END", "CASE 'ab' WHEN 'x' THEN 1 WHEN 'ab' THEN 2 ELSE 3 END"},
        // texts that the SQL engine compares as numbers where an operator makes it so; a branch not
        // taken is not evaluated
        {"CASE WHEN CASE WHEN n + 1 > 0 THEN '10' ELSE s END > '9' THEN 'T' ELSE 'F' END",
         "CASE WHEN CASE WHEN 7 + 1 > 0 THEN '10' ELSE 'ab' END > '9' THEN 'T' ELSE 'F' END"},
        {"CASE WHEN CASE WHEN n > 0 THEN '10' ELSE s END > '9' THEN 'T' ELSE 'F' END",
         "CASE WHEN CASE WHEN 7 > 0 THEN '10' ELSE 'ab' END > '9' THEN 'T' ELSE 'F' END"},
        {"CASE WHEN n < 0 THEN 1 / z ELSE 0 END", "CASE WHEN 7 < 0 THEN 1 / 0 ELSE 0 END"},
        // the text functions: positions from either end, numbers and numeric texts as arguments,
        // NULL and empty texts, characters of several bytes
        {"SUBSTR(s || 'cdef', 2, 3) || SUBSTR(s, -1) || SUBSTR('日本語です', 2) || SUBSTR(n * 11, 2, '1')",
         "SUBSTR('ab' || 'cdef', 2, 3) || SUBSTR('ab', -1) || SUBSTR('日本語です', 2) || SUBSTR(7 * 11, 2, '1')"},
        {"NVL(SUBSTR(s, 5), 'none') || NVL(SUBSTR(s, 1, 0), '-') || NVL(SUBSTR(e, 1), '=') || SUBSTR(s, 0, 1)",
         "NVL(SUBSTR('ab', 5), 'none') || NVL(SUBSTR('ab', 1, 0), '-') || NVL(SUBSTR('', 1), '=') || SUBSTR('ab', 0, 1)"},
        {"LENGTH(s) + LENGTH('日本語') + NVL(LENGTH(e), -1) + LENGTH(n * 100)",
         "LENGTH('ab') + LENGTH('日本語') + NVL(LENGTH(''), -1) + LENGTH(7 * 100)"},
        {"INSTR('abcabc', s) + INSTR('abcabc', s, 2) + INSTR('abcabc', 'c', -1, 2) + INSTR('日本語日本', '本', 3)",
         "INSTR('abcabc', 'ab') + INSTR('abcabc', 'ab', 2) + INSTR('abcabc', 'c', -1, 2) + INSTR('日本語日本', '本', 3)"},
        {"LPAD(s, 5) || RPAD(s, 4, 'xy') || LPAD('日本語', 2) || LPAD(n, 3, '0') || NVL(RPAD(s, 0), '!')",
         "LPAD('ab', 5) || RPAD('ab', 4, 'xy') || LPAD('日本語', 2) || LPAD(7, 3, '0') || NVL(RPAD('ab', 0), '!')"},
        {"REPLACE(s || s, 'b', 'XY') || REPLACE(s, 'a') || REPLACE(s, e, 'q') || REPLACE(n * 11, 7, 3)",
         "REPLACE('ab' || 'ab', 'b', 'XY') || REPLACE('ab', 'a') || REPLACE('ab', '', 'q') || REPLACE(7 * 11, 7, 3)"},
        {"TRANSLATE(s || 'cab', 'abc', 'x日') || INITCAP(s || ' cD-eF ' || n) || NVL(TRANSLATE(s, e, 'x'), '?')",
         "TRANSLATE('ab' || 'cab', 'abc', 'x日') || INITCAP('ab' || ' cD-eF ' || 7) || NVL(TRANSLATE('ab', '', 'x'), '?')"},
        // fractions through several steps, negative ones, digits past 15 and rounding at 38
        {"f * 0.1 - n / 8 + 0.0000000000000000000001", "2.5 * 0.1 - 7 / 8 + 0.0000000000000000000001"},
        {"-f * 0.3 - 0.07 - -n", "-2.5 * 0.3 - 0.07 - -7"},
        {"-(f - n) * -0.5", "-(2.5 - 7) * -0.5"},
        {"MOD(-7.5, 2) + MOD(n * -1.5, f)", "MOD(-7.5, 2) + MOD(7 * -1.5, 2.5)"},
        {"123456789012345.678 + 0.001 - f", "123456789012345.678 + 0.001 - 2.5"},
        {"999999999999999 * 0.1 + 0.01", "999999999999999 * 0.1 + 0.01"},
        {"n * 1234567890.12345 * 1234567890.12345", "7 * 1234567890.12345 * 1234567890.12345"},
        {"n / 3 * 3 - 7", "7 / 3 * 3 - 7"},
        {"2 / 3 + f", "2 / 3 + 2.5"},
        {"99999999999999999999999999999999999999 + 0.5 - f", "99999999999999999999999999999999999999 + 0.5 - 2.5"},
        {"12345678901234567890123456789012345678 * 10 + 1", "12345678901234567890123456789012345678 * 10 + 1"},
        {"0.1234567890123456789 * f * f", "0.1234567890123456789 * 2.5 * 2.5"},
        // at the edges of 64 bits
        {"-9223372036854775807 - n - 2", "-9223372036854775807 - 7 - 2"},
        {"9223372036854775807 * -2 + f", "9223372036854775807 * -2 + 2.5"},
        {"-(-9223372036854775807 - 1) * 1", "-(-9223372036854775807 - 1) * 1"},
        {"(-9223372036854775807 - 1) / -1", "(-9223372036854775807 - 1) / -1"},
    };
    for (const auto& [plsql, sql] : cases) {
        const std::string got = blockResult(std::string(declarations) + "BEGIN :R := " + plsql + "; END;");
        const Rows want = query(std::string("SELECT ") + sql + " FROM DUAL");
        ASSERT_EQ(want.size(), 1u) << sql;
        EXPECT_EQ(got, want[0][0]) << plsql;
        // and every digit of it, as a text
        const std::string text = blockResult(std::string(declarations) + "t VARCHAR2(4000); BEGIN t := " + plsql +
                                             "; :R := t; END;");
        EXPECT_EQ(text, query(std::string("SELECT TO_CHAR(") + sql + ") FROM DUAL")[0][0]) << plsql;
    }
}

TEST_F(EnginePlsqlExpression, FractionsCarriedThroughALoopAreTheSqlEnginesNumbers)
{
    // a step of the loop with N the variable and I the index: the loop's result in PL/SQL against
    // the same steps taken by SQL one after another (short decimals, ones that grow past 15 and
    // 38 digits and are rounded, quotients, large and tiny magnitudes, signs crossing zero)
    struct Case {
        const char* start;
        const char* step;
        int passes;
    };
    const Case cases[] = {
        {"0", "N + I * 0.25 - 0.5", 20},
        {"0", "N * 1.1 + 0.01 * I - 0.333", 30},
        {"1", "N / 3 + I", 10},
        {"0.5", "N * -12.5 + 0.0001", 25},
        {"1", "N * 0.001 - I * 0.000000000001", 30},
        {"0", "N - I * 0.25 + 0.5", 30},
        {"-0.5", "-N * 0.5 - I", 12},
        {"7", "N / 7 * 7 - 0.5", 8},
        {"1", "N * 1.0000000001", 40},
        {"0", "N + 0.1234567890123456789 * I", 5},
        {"-2.75", "N + 0.1 * I", 50},
        {"99999999999999.9", "N + 0.1 - I * 0.01", 5},
        {"123456789012345678901234567890.5", "N * 0.5 + 0.25", 8},
        {"12345678901234567890", "N * 100 + 0.5", 6},
    };
    for (const Case& c : cases) {
        const std::string step = c.step;
        auto with = [&](const std::string& n, const std::string& i) {
            std::string out;
            for (char ch : step)
                out += ch == 'N' ? n : ch == 'I' ? i : std::string(1, ch);
            return out;
        };
        // the SQL side pass by pass, each from the text of the last
        std::string want = c.start;
        for (int i = 1; i <= c.passes; ++i) {
            const std::string sql = "SELECT TO_CHAR(" + with("(" + want + ")", std::to_string(i)) + ") FROM DUAL";
            const Rows row = query(sql);
            ASSERT_EQ(row.size(), 1u) << sql;
            want = row[0][0];
        }
        const std::string got = blockResult(std::string("DECLARE n NUMBER := ") + c.start + "; BEGIN FOR i IN 1.." +
                                            std::to_string(c.passes) + " LOOP n := " + with("n", "i") +
                                            "; END LOOP; :R := TO_CHAR(n); END;");
        EXPECT_EQ(got, want) << c.step;
    }
    // the benchmark's loop, against its sum worked out by hand: 500 halves and 0.25 * 1001 * 1002 / 2
    EXPECT_EQ(blockResult("DECLARE n NUMBER := 0; BEGIN FOR i IN 1..1001 LOOP IF MOD(i, 2) = 0 THEN n := n + 0.5; "
                          "END IF; n := n + i * 0.25; END LOOP; :R := n; END;"),
              "125625.25");
    // past NUMBER's range the loop stops with the SQL engine's error
    const OraError got = errorOf("DECLARE n NUMBER := 0.5; BEGIN FOR i IN 1..20 LOOP n := n * 1000000000 + 0.5; "
                                 "END LOOP; END;");
    EXPECT_EQ(got.code, 1426) << got.message;
}

TEST_F(EnginePlsqlExpression, ErrorsAreTheSqlEnginesErrors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"n / z", "7 / 0"},
        {"f / z", "2.5 / 0"},
        {"s + 1", "'ab' + 1"},
        {"NVL(n, n / z)", "NVL(7, 7 / 0)"},
        {"ABS(s)", "ABS('ab')"},
        {"CASE WHEN n = 7 THEN n / z ELSE 1 END", "CASE WHEN 7 = 7 THEN 7 / 0 ELSE 1 END"},
        {"SUBSTR(s, s)", "SUBSTR('ab', 'ab')"},
        {"INSTR(s, 'a', 1, 0)", "INSTR('ab', 'a', 1, 0)"},
        {"n / (f - 2.5)", "7 / (2.5 - 2.5)"},
        {"f * 0.5 / (n * 0.1 - 0.7)", "2.5 * 0.5 / (7 * 0.1 - 0.7)"},
        {"-big * big * big * big * big * big * big", "-12345678901234567890 * 12345678901234567890 * "
                                                     "12345678901234567890 * 12345678901234567890 * "
                                                     "12345678901234567890 * 12345678901234567890 * "
                                                     "12345678901234567890"},
        {"big * big * big * big * big * big * big", "12345678901234567890 * 12345678901234567890 * "
                                                    "12345678901234567890 * 12345678901234567890 * "
                                                    "12345678901234567890 * 12345678901234567890 * "
                                                    "12345678901234567890"},
    };
    for (const auto& [plsql, sql] : cases) {
        const OraError got = errorOf(std::string(declarations) + "BEGIN n := " + plsql + "; END;");
        const OraError want = errorOf(std::string("SELECT ") + sql + " FROM DUAL");
        ASSERT_NE(want.code, 0) << sql;
        EXPECT_EQ(got.code, want.code) << plsql << ": " << got.message;
        EXPECT_EQ(got.message.substr(0, got.message.find('\n')), want.message.substr(0, want.message.find('\n')))
            << plsql;
    }
    // the error reaches the block's handler as its named exception
    EXPECT_EQ(blockResult(std::string(declarations) +
                          "BEGIN :R := n / z; EXCEPTION WHEN ZERO_DIVIDE THEN :R := 'zero ' || SQLCODE; END;"),
              "zero -1476");
}

TEST_F(EnginePlsqlExpression, ConditionsHaveThreeValues)
{
    // T true, F false, N neither (NULL)
    const std::pair<const char*, const char*> cases[] = {
        {"n > f AND s = 'ab'", "T"},
        {"s < 'b' AND f * 2 = 5", "T"},
        {"big + 1 > big", "T"},
        {"z IS NULL", "F"},
        {"e IS NULL AND z IS NOT NULL", "T"},
        {"n BETWEEN 1 AND 7", "T"},
        {"n NOT BETWEEN 1 AND 7", "F"},
        {"NULL BETWEEN 1 AND 2", "N"},
        {"n BETWEEN 8 AND NULL", "F"},
        {"n IN (1, 7)", "T"},
        {"n IN (1, NULL)", "N"},
        {"n NOT IN (1, NULL)", "N"},
        {"n NOT IN (1, 2)", "T"},
        {"NULL = NULL OR n = 7", "T"},
        {"NULL = 1 AND n = 7", "N"},
        {"NULL = 1 AND n = 8", "F"},
        {"NOT (n = 7)", "F"},
        {"NOT (NULL = 1)", "N"},
        {"b AND n <> 6", "T"},
        {"n = 7.0 AND f != 2.49", "T"},
        {"0.1 + 0.2 = 0.3 AND f * 2 - 5 = 0", "T"},
        {"n / 4 > 1.75", "F"},
        {"n / 4 >= 1.75 AND -n / 4 <= -1.75", "T"},
        {"-f * 0.000000000000000000001 < 0", "T"},
        {"MOD(n, 2) = 1 AND MOD(-n, 2) = -1 AND MOD(f, 1) = 0.5", "T"},
        {"big + 0.5 > big AND 9223372036854775807 + 1 > 9223372036854775807", "T"},
        {"n * 0.1 + NULL > 0", "N"},
        {"SQL%ROWCOUNT = 0 AND SQL%NOTFOUND", "T"},
        // a CASE in the condition: its THEN is not the IF's
        {"CASE WHEN n > 0 THEN 1 ELSE 0 END = 1", "T"},
        {"n = 6 OR CASE n WHEN 7 THEN NULL END = 1", "N"},
    };
    for (const auto& [condition, want] : cases) {
        const std::string got =
            blockResult(std::string(declarations) + "BEGIN IF " + condition + " THEN :R := 'T'; ELSIF NOT (" +
                        condition + ") THEN :R := 'F'; ELSE :R := 'N'; END IF; END;");
        EXPECT_EQ(got, want) << condition;
    }
}

TEST_F(EnginePlsqlExpression, NamesResolveAfreshAsScopesComeAndGo)
{
    // an inner block's x hides the outer one only while it runs, on every pass of the loop
    EXPECT_EQ(blockResult("DECLARE x NUMBER := 1; t NUMBER := 0; BEGIN FOR i IN 1..3 LOOP t := t + x * i; "
                          "DECLARE x NUMBER := 100; BEGIN t := t + x; END; END LOOP; :R := t; END;"),
              "306");
    // a record's fields, a FOR index read after an inner loop of the same name, a local
    // function called where a variable of the same name is not in scope
    EXPECT_EQ(blockResult("DECLARE t NUMBER := 0; FUNCTION twice(v NUMBER) RETURN NUMBER IS BEGIN RETURN v * 2; "
                          "END; BEGIN FOR r IN (SELECT 1 A FROM DUAL UNION ALL SELECT 2 FROM DUAL) LOOP "
                          "FOR i IN 1..2 LOOP FOR i IN 10..10 LOOP t := t + i; END LOOP; t := t + i + r.A; END LOOP; "
                          "END LOOP; :R := t + twice(t); END;"),
              // 2 rows x 2 passes x 10, plus (1+2) x 2 of i, plus (1+1) + (2+2) of r.A
              std::to_string(3 * (40 + 6 + 6)));
    // a fraction given to an integer variable is rounded as before
    EXPECT_EQ(blockResult("DECLARE k PLS_INTEGER := 0; BEGIN k := 7 / 2; :R := k; END;"), "4");
}

TEST_F(EnginePlsqlExpression, StatementsOfALoopRunAnewOnEveryPass)
{
    exec("CREATE TABLE LOOP_ROWS (ID NUMBER, V VARCHAR2(10))");
    // each pass's own values and row counts; a column added halfway is there for the later passes
    EXPECT_EQ(blockResult("DECLARE t NUMBER := 0; c NUMBER; w VARCHAR2(10); BEGIN FOR i IN 1..6 LOOP "
                          "INSERT INTO LOOP_ROWS (ID, V) VALUES (i, 'r' || i); t := t + SQL%ROWCOUNT; "
                          "UPDATE LOOP_ROWS SET V = 'u' WHERE ID < i - 1; t := t + 10 * SQL%ROWCOUNT; "
                          "SELECT COUNT(*), MAX(V) INTO c, w FROM LOOP_ROWS WHERE ID <= i; t := t + 100 * c; "
                          "IF i = 3 THEN EXECUTE IMMEDIATE 'ALTER TABLE LOOP_ROWS ADD (K NUMBER DEFAULT 5)'; END IF; "
                          "IF i > 3 THEN SELECT SUM(K) INTO c FROM LOOP_ROWS; t := t + 1000 * c; END IF; "
                          "END LOOP; :R := t || ' ' || w; END;"),
              // inserts 6; updates 0+0+1+2+3+4 = 10 (x10); counts 1..6 = 21 (x100); sums 20+25+30 (x1000)
              std::to_string(6 + 100 + 2100 + 75000) + " u");
    // a unit of its own transaction inside the loop, failing on one pass: the caller's loop goes
    // on with its own statements on its own connection
    exec("COMMIT");
    exec("CREATE TABLE LOOP_LOG (N NUMBER)");
    EXPECT_EQ(blockResult("DECLARE t NUMBER := 0; c NUMBER; PROCEDURE log_it(p NUMBER) IS "
                          "PRAGMA AUTONOMOUS_TRANSACTION; BEGIN FOR k IN 1..2 LOOP INSERT INTO LOOP_LOG "
                          "VALUES (p * 10 + k); END LOOP; IF p = 2 THEN RAISE ZERO_DIVIDE; END IF; COMMIT; END; "
                          "BEGIN FOR i IN 1..3 LOOP BEGIN log_it(i); EXCEPTION WHEN ZERO_DIVIDE THEN t := t + 1; "
                          "END; SELECT i * 2 INTO c FROM DUAL; t := t + c; END LOOP; :R := t; END;"),
              "13");
    EXPECT_EQ(query("SELECT N FROM LOOP_LOG ORDER BY N"), (Rows{{"11"}, {"12"}, {"31"}, {"32"}}));
}

TEST_F(EnginePlsqlExpression, CollectionsAreReadInExpressions)
{
    const std::string table = "DECLARE TYPE nums IS TABLE OF NUMBER; t nums := nums(10, 20, 30); s NUMBER := 0; ";
    EXPECT_EQ(blockResult(table + "BEGIN FOR i IN 1..t.COUNT LOOP s := s + t(i) * i; END LOOP; :R := s || ' ' || "
                                  "t.FIRST || ' ' || t.LAST || ' ' || CASE WHEN t.EXISTS(3) AND NOT t.EXISTS(4) "
                                  "AND NOT t.EXISTS(NULL) THEN 'y' END; END;"),
              "140 1 3 y");
    EXPECT_EQ(errorOf(table + "BEGIN s := t(4) + 1; END;").code, 6533);
    EXPECT_EQ(errorOf(table + "BEGIN s := t(NULL) + 1; END;").code, 6502);
    for (const char* method : {"t.NEXT", "t.PRIOR(1)"}) {
        const OraError e = errorOf(table + "BEGIN s := " + method + " + 1; END;");
        EXPECT_EQ(e.code, 6550) << method;
        EXPECT_NE(e.message.find("PLS-00302"), std::string::npos) << e.message;
    }
    // elements that are records
    const std::string records =
        "DECLARE TYPE depts IS TABLE OF DEPT%ROWTYPE; r depts; BEGIN SELECT * BULK COLLECT INTO r FROM DEPT "
        "ORDER BY DEPTNO; ";
    EXPECT_EQ(blockResult(records + ":R := r(1).DNAME || r.COUNT; END;"),
              query("SELECT DNAME FROM DEPT ORDER BY DEPTNO")[0][0] +
                  query("SELECT COUNT(*) FROM DEPT")[0][0]);
    const OraError e = errorOf(records + ":R := r(1).NOPE; END;");
    EXPECT_NE(e.message.find("PLS-00302: component 'NOPE'"), std::string::npos) << e.message;
}

TEST(PlsqlExpressionSteps, ANumberGivenOutIsReadAsItStandsWhereverItWent)
{
    VariablesScope scope;
    scope.vars["N"] = realOfDecimal(25, 1);
    Expression add("N + 0.25"), twice("N * 2");
    ASSERT_TRUE(add.tree && twice.tree);
    const Value sum = evaluatePlsql(*add.tree, scope);
    ASSERT_EQ(sum.kind, Value::Real);
    EXPECT_EQ(numberText(sum.d), "2.75");
    // the number given out, read back from a variable
    scope.vars["N"] = sum;
    EXPECT_EQ(numberText(evaluatePlsql(*twice.tree, scope).d), "5.5");
    // its double changed in place, the kept decimal left behind: read as the double it holds
    scope.vars["N"].d = 0.1;
    EXPECT_EQ(numberText(evaluatePlsql(*twice.tree, scope).d), ".2");
    scope.vars["N"] = sum;
    scope.vars["N"].d = -7.125;
    EXPECT_EQ(numberText(evaluatePlsql(*add.tree, scope).d), "-6.875");

    // a number given to a variable in place: what evaluation gives, whatever the variable held
    for (Value held : {Value::text("12345678901234567890123"), Value::integer(4), realOfDecimal(-3, 1)}) {
        scope.vars["N"] = realOfDecimal(5, 1);
        Value target = held;
        ASSERT_TRUE(assignShortNumber(*add.tree, scope, target));
        const Value want = evaluatePlsql(*add.tree, scope);
        EXPECT_EQ(target.kind, want.kind);
        EXPECT_EQ(target.i, want.i);
        EXPECT_EQ(target.d, want.d);
        EXPECT_TRUE(target.s.empty());
    }
    // what is no short number is left to the evaluation: a long number, NULL, a text, an error
    Value target = Value::integer(9);
    for (Value n : {Value::text("12345678901234567890123"), Value(), Value::text("x")}) {
        scope.vars["N"] = n;
        EXPECT_FALSE(assignShortNumber(*add.tree, scope, target));
    }
    scope.vars["N"] = Value::integer(0);
    Expression divide("1 / N");
    EXPECT_FALSE(assignShortNumber(*divide.tree, scope, target));
    EXPECT_EQ(target.kind, Value::Integer);
    EXPECT_EQ(target.i, 9);
}
