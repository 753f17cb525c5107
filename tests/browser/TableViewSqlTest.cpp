// The table view's statement parts: table-driven cases of each builder, and every kind of
// built statement opened on the demo schema of the embedded server.
#include "TestSupport.h"
#include "oci/PackFixture.h"

#include "browser/TableViewSql.h"
#include "core/Settings.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"

#include <gtest/gtest.h>

using namespace zelvar::browser;

namespace {

// The statement builders are text functions over these rows, so the cases below need no database
// until the last test, which joins the parts and runs them on the server. Row order matters,
// because the tests pick columns by index: 1 is ENAME, 2 JOB, 4 HIREDATE, 5 SAL, 6 COMM and 7
// DEPTNO. Fields not set here keep their FilterRow defaults, which the tests rely on as shown,
// operator "=" and no sort position.
std::vector<FilterRow> empRows()
{
    auto row = [](const char* name, const char* type) {
        FilterRow r;
        r.name = QLatin1String(name);
        r.dataType = QLatin1String(type);
        return r;
    };
    return {row("EMPNO", "NUMBER"), row("ENAME", "VARCHAR2"), row("JOB", "VARCHAR2"),
            row("MGR", "NUMBER"),   row("HIREDATE", "DATE"),  row("SAL", "NUMBER"),
            row("COMM", "NUMBER"),  row("DEPTNO", "NUMBER")};
}

} // namespace

// Every result is fed in a second time and must come out unchanged, since a value cell can be
// normalised more than once. Quotes or parentheses that are already there must not be doubled.
TEST(TableViewSql, NormalizeFilterValueCasesAndIdempotence)
{
    // The operator and the column type together decide the form. Under NOT IN both blank and comma
    // separate items, so "10 20,30" becomes (10, 20, 30). A LIKE value is cut at ESCAPE, in either
    // letter case, and the pattern and the escape character are quoted separately. Text and date
    // values gain quotes unless they have them, while RAW loses them.
    const struct {
        const char* op;
        const char* type;
        const char* value;
        const char* expected;
    } cases[] = {
        {"IN", "NUMBER", "1,2", "(1, 2)"},
        {"NOT IN", "NUMBER", "10 20,30", "(10, 20, 30)"},
        {"=", "NUMBER", "7", "7"},
        {"=", "VARCHAR2", "SMITH", "'SMITH'"},
        {"=", "VARCHAR2", "'SMITH'", "'SMITH'"},
        {"<>", "CHAR", "A B", "'A B'"},
        {"LIKE", "VARCHAR2", "S%", "'S%'"},
        {"LIKE", "VARCHAR2", "A\\_% ESCAPE \\", "'A\\_%' ESCAPE '\\'"},
        {"like", "VARCHAR2", "A\\_% escape \\", "'A\\_%' escape '\\'"},
        {"IN", "VARCHAR2", "CLERK,MANAGER", "('CLERK', 'MANAGER')"},
        {"=", "DATE", "1981-02-20", "'1981-02-20'"},
        {"=", "TIMESTAMP(6)", "1981-02-20 10:00:00", "'1981-02-20 10:00:00'"},
        {"=", "RAW", "'0A0B'", "0A0B"},
    };
    for (const auto& c : cases) {
        const QString once = NormalizeFilterValue(c.op, c.type, c.value);
        EXPECT_EQ(once, QString::fromUtf8(c.expected)) << c.op << " " << c.type << " " << c.value;
        EXPECT_EQ(NormalizeFilterValue(c.op, c.type, once), once) << "twice: " << c.value;
    }
}

// The three flags in turn: the table is read directly and not through the row-limiting sub-select,
// it has long columns and needs ROWID, and it is a dictionary view. ROWID is added only for true,
// true, false.
TEST(TableViewSql, SelectListByMarksLimitAndLongColumns)
{
    auto rows = empRows();
    EXPECT_EQ(BuildSelectList(rows, "EMP", true, false, false), "EMP.*");
    EXPECT_EQ(BuildSelectList(rows, "EMP", false, false, false), "*");
    EXPECT_EQ(BuildSelectList(rows, "DOCS", true, true, false), "DOCS.*,ROWID");
    EXPECT_EQ(BuildSelectList(rows, "DOCS", false, true, false), "*") << "no ROWID over the sub-select";
    EXPECT_EQ(BuildSelectList(rows, "DOCS", true, true, true), "DOCS.*") << "no ROWID of a dictionary view";
    // As soon as one column is hidden the names are listed, and direct or limited reading gives
    // the same text.
    for (auto& r : rows)
        r.shown = r.name == "ENAME" || r.name == "SAL";
    EXPECT_EQ(BuildSelectList(rows, "EMP", true, false, false), "ENAME,SAL");
    EXPECT_EQ(BuildSelectList(rows, "EMP", false, false, false), "ENAME,SAL");
    // The renamed row is still marked as shown. Its name has a blank and lower case letters, so
    // Oracle would not find the column unless the name is quoted; SAL needs no quotes.
    rows[1].name = "Mixed Case";
    EXPECT_EQ(BuildSelectList(rows, "EMP", true, false, false), "\"Mixed Case\",SAL");
}

TEST(TableViewSql, FromWhereAndStatementWithoutTrailingBlanks)
{
    // Zero and negative limits both mean no limit. A positive one goes into an inner SELECT, so a
    // WHERE or ORDER BY added later works on the rows already cut off by ROWNUM.
    EXPECT_EQ(BuildFromClause("ZELVAR", "EMP", 0), "ZELVAR.\"EMP\"");
    EXPECT_EQ(BuildFromClause("ZELVAR", "EMP", -3), "ZELVAR.\"EMP\"");
    EXPECT_EQ(BuildFromClause("ZELVAR", "EMP", 10), "(SELECT * FROM ZELVAR.\"EMP\" WHERE ROWNUM <= 10)");
    // An empty condition gives no WHERE keyword, otherwise the joined statement would end in a
    // bare WHERE.
    EXPECT_EQ(BuildWhereClause(""), "");
    EXPECT_EQ(BuildWhereClause("DEPTNO = 10"), "WHERE DEPTNO = 10");
    EXPECT_EQ(JoinStatement("EMP.*", "ZELVAR.\"EMP\"", "", ""),
              "/* Zelvar */ SELECT EMP.* FROM ZELVAR.\"EMP\"");
    // The empty WHERE part still leaves its separator, hence two blanks before ORDER BY. Only
    // blanks at the end are dropped. The window tests compare with exactly this text.
    EXPECT_EQ(JoinStatement("*", "ZELVAR.\"EMP\"", "", "ORDER BY SAL ASC"),
              "/* Zelvar */ SELECT * FROM ZELVAR.\"EMP\"  ORDER BY SAL ASC");
}

// Toggling an unsorted row gives it the next free number; toggling a sorted one clears it and
// moves the later ones up. SAL, ENAME, DEPTNO get 1, 2, 3, and after SAL is removed ENAME has 1
// and DEPTNO 2.
TEST(TableViewSql, SortPositionsRenumberAndOrderByFollowsPositions)
{
    auto rows = empRows();
    ToggleSortPosition(rows, 5); // SAL
    ToggleSortPosition(rows, 1); // ENAME
    ToggleSortPosition(rows, 7); // DEPTNO
    EXPECT_EQ(rows[5].sortPos, "1");
    EXPECT_EQ(rows[1].sortPos, "2");
    EXPECT_EQ(rows[7].sortPos, "3");
    rows[1].sortDir = "DESC";
    // The clause follows the positions and not the row order: SAL is row 5 but stands before
    // ENAME, which is row 1.
    EXPECT_EQ(BuildOrderByClause(rows), "ORDER BY SAL ASC, ENAME DESC, DEPTNO ASC");
    // Removal clears the direction together with the position, so no direction is left behind on
    // an unsorted column.
    ToggleSortPosition(rows, 5);
    EXPECT_EQ(rows[5].sortPos, "");
    EXPECT_EQ(rows[5].sortDir, "");
    EXPECT_EQ(rows[1].sortPos, "1");
    EXPECT_EQ(rows[7].sortPos, "2");
    EXPECT_EQ(BuildOrderByClause(rows), "ORDER BY ENAME DESC, DEPTNO ASC");
    ToggleSortPosition(rows, 1);
    ToggleSortPosition(rows, 7);
    EXPECT_EQ(BuildOrderByClause(rows), "");
    // Every column sorted: the last position is the number of rows, and it counts; a
    // position past it or below 1 does not.
    for (std::size_t i = 0; i < rows.size(); ++i)
        ToggleSortPosition(rows, int(i));
    ASSERT_EQ(rows.back().sortPos, QString::number(rows.size()));
    EXPECT_TRUE(BuildOrderByClause(rows).endsWith(rows.back().name + " ASC"))
        << BuildOrderByClause(rows).toStdString();
    // With eight rows the positions 9 and 0 lie just outside the range 1 to 8, so both columns
    // drop out of the clause while the six between them stay.
    rows.back().sortPos = QString::number(rows.size() + 1);
    rows.front().sortPos = "0";
    const QString clause = BuildOrderByClause(rows);
    EXPECT_FALSE(clause.contains(rows.back().name + " ")) << clause.toStdString();
    EXPECT_FALSE(clause.contains(rows.front().name + " ")) << clause.toStdString();
}

// Values are expected in normalised form here, since the builder adds no quotes of its own.
// Operators come out in upper case, the NULL operators ignore both values, and "=" without a value
// gives no condition.
TEST(TableViewSql, FilterConditionOperatorsAndDates)
{
    // Each date bound picks its own conversion: a day alone goes through TO_DATE, a day with a
    // time through TO_TIMESTAMP, even within one BETWEEN. An IN list is left as it is. No format
    // mask is passed, so Oracle reads the text by the session's NLS formats.
    const struct {
        int row;
        const char* op;
        const char* lower;
        const char* upper;
        const char* expected;
    } cases[] = {
        {7, "=", "10", "", "DEPTNO = 10"},
        {7, "IS NULL", "10", "20", "DEPTNO IS NULL"},
        {7, "is not null", "", "", "DEPTNO IS NOT NULL"},
        {5, "BETWEEN", "1000", "2000", "SAL BETWEEN 1000 AND 2000"},
        {5, "NOT BETWEEN", "1000", "2000", "SAL NOT BETWEEN 1000 AND 2000"},
        {5, "=", "", "", ""},
        {4, "=", "'1981-02-20'", "", "HIREDATE = TO_DATE('1981-02-20')"},
        {4, ">=", "'1981-02-20 10:30:00'", "", "HIREDATE >= TO_TIMESTAMP('1981-02-20 10:30:00')"},
        {4, "BETWEEN", "'1981-01-01'", "'1981-12-31 23:59:59'",
         "HIREDATE BETWEEN TO_DATE('1981-01-01') AND TO_TIMESTAMP('1981-12-31 23:59:59')"},
        {4, "IN", "('1981-02-20')", "", "HIREDATE IN ('1981-02-20')"},
    };
    for (const auto& c : cases) {
        // Fresh rows for each case, so that no operator or value carries over into the next one.
        auto rows = empRows();
        rows[std::size_t(c.row)].op = c.op;
        rows[std::size_t(c.row)].lower = c.lower;
        rows[std::size_t(c.row)].upper = c.upper;
        EXPECT_EQ(BuildFilterCondition(rows), QString::fromUtf8(c.expected)) << c.op << " " << c.lower;
    }
    auto rows = empRows();
    rows[7].lower = "20";
    rows[2].op = "LIKE";
    rows[2].lower = "'S%'";
    // Conditions are joined in row order: DEPTNO was filled first, but JOB is row 2 and comes
    // before row 7.
    EXPECT_EQ(BuildFilterCondition(rows), "JOB LIKE 'S%' AND DEPTNO = 20");
}

TEST(TableViewSql, SelectionConditionKinds)
{
    // The arguments are text length, selection start and selection length. Nothing or everything
    // selected is 0 (equal), a selection from the start is 1 (begins with), one reaching the end,
    // as 3 + 2 = 5, is 2 (ends with), and any other is 3 (contains).
    EXPECT_EQ(SelectionKind(5, 0, 5), 0);
    EXPECT_EQ(SelectionKind(5, 0, 0), 0);
    EXPECT_EQ(SelectionKind(5, 0, 2), 1);
    EXPECT_EQ(SelectionKind(5, 3, 2), 2);
    EXPECT_EQ(SelectionKind(5, 1, 2), 3);
    // Unlike the filter rows, the value is raw field text, so the builder quotes it and doubles
    // inner quotes, as in 'O''BRIEN'. The NULL flag gives IS NULL. An earlier condition is kept in
    // front with AND, and an empty value that is not NULL adds nothing to it.
    const struct {
        const char* extra;
        const char* column;
        const char* type;
        const char* value;
        bool isNull;
        int kind;
        const char* expected;
    } cases[] = {
        {"", "ENAME", "VARCHAR2", "SMITH", false, 0, "ENAME = 'SMITH'"},
        {"", "ENAME", "VARCHAR2", "O'BRIEN", false, 0, "ENAME = 'O''BRIEN'"},
        {"", "SAL", "NUMBER", "800", false, 0, "SAL = 800"},
        {"", "COMM", "NUMBER", "", true, 0, "COMM IS NULL"},
        {"", "HIREDATE", "DATE", "1980/12/17", false, 0, "HIREDATE = TO_DATE('1980/12/17')"},
        {"", "HIREDATE", "DATE", "1980/12/17 10:00:00", false, 0,
         "HIREDATE = TO_TIMESTAMP('1980/12/17 10:00:00')"},
        {"", "ENAME", "VARCHAR2", "SM", false, 1, "ENAME LIKE 'SM%'"},
        {"", "ENAME", "VARCHAR2", "TH", false, 2, "ENAME LIKE '%TH'"},
        {"", "ENAME", "VARCHAR2", "MI", false, 3, "ENAME LIKE '%MI%'"},
        {"", "R", "RAW", "0A0B", false, 0, "R = '0A0B'"},
        {"DEPTNO = 20", "JOB", "VARCHAR2", "CLERK", false, 0, "DEPTNO = 20 AND JOB = 'CLERK'"},
        {"DEPTNO = 20", "JOB", "VARCHAR2", "", false, 0, "DEPTNO = 20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildSelectionCondition(c.extra, c.column, c.type, c.value, c.isNull, c.kind),
                  QString::fromUtf8(c.expected))
            << c.value;
}

// The second argument is the condition built from the filter grid. Pieces of the full text that
// match it are removed, and what remains is what was typed by hand.
TEST(TableViewSql, ExtraConditionKeepsOnlyTypedPieces)
{
    EXPECT_EQ(SplitExtraCondition("DEPTNO = 20", "DEPTNO = 20"), "");
    EXPECT_EQ(SplitExtraCondition("DEPTNO = 20 AND JOB = 'CLERK'", "DEPTNO = 20"), "JOB = 'CLERK'");
    // The AND inside the quoted string is not a separator, so 'A AND B' stays whole.
    EXPECT_EQ(SplitExtraCondition("SAL > 100 or ENAME = 'A AND B'", ""), "SAL > 100 AND ENAME = 'A AND B'");
    // The AND of a BETWEEN belongs to its piece. Splitting there would leave the broken halves
    // "SAL BETWEEN 1" and "2".
    EXPECT_EQ(SplitExtraCondition("SAL BETWEEN 1 AND 2 AND DEPTNO IN (10, 20)", "DEPTNO IN (10, 20)"),
              "SAL BETWEEN 1 AND 2");
}

TEST(TableViewSql, HistoryNewestFirstWithoutDuplicatesAtMost32)
{
    QStringList history;
    for (int i = 0; i < 40; ++i)
        AddConditionHistory(history, QStringLiteral("A = %1").arg(i));
    EXPECT_EQ(history.size(), 32);
    EXPECT_EQ(history.first(), "A = 39");
    // Adding a known condition again moves it to the front instead of storing it twice, so the
    // size stays at 32.
    AddConditionHistory(history, "A = 20");
    EXPECT_EQ(history.first(), "A = 20");
    EXPECT_EQ(history.count("A = 20"), 1);
    EXPECT_EQ(history.size(), 32);
    // Neither empty text nor the "(Clear)" entry of the filter box is a condition, so the history
    // ignores both.
    AddConditionHistory(history, "");
    AddConditionHistory(history, "(Clear)");
    EXPECT_EQ(history.first(), "A = 20");
}

// Every kind of built statement runs on the embedded server.
TEST(TableViewSql, BuiltStatementsOpenOnTheDemoSchema)
{
    REQUIRE_SERVER();
    auto db = zelvar::test::openSession(QStringLiteral("TVSQL"), zelvar::test::appLogon());
    // Counts by stepping to the end of the result. An error from opening leaves the helper as an
    // exception, which the case loop below turns into a failure with the statement's text.
    auto rowsOf = [&](const QString& sql) {
        auto q = zelvar::test::queryOn(db.get(), sql);
        q->Open();
        int n = 0;
        while (!q->Eof()) {
            ++n;
            q->Next();
        }
        return n;
    };
    auto rows = empRows();
    // The long-column flag is set on purpose: this gives EMP.*,ROWID and checks that the server
    // accepts the two together.
    const QString all = BuildSelectList(rows, "EMP", true, true, false);
    EXPECT_EQ(rowsOf(JoinStatement(all, BuildFromClause("ZELVAR", "EMP", 0), "", "")), 14);
    EXPECT_EQ(rowsOf(JoinStatement("*", BuildFromClause("ZELVAR", "EMP", 5), "", "")), 5);

    // Values stand here as a user types them and are normalised before use. "10 30" becomes (10,
    // 30) and finds 3 + 6 = 9 rows. The escaped pattern looks for a real underscore, which no name
    // contains.
    const struct {
        int row;
        const char* op;
        const char* lower;
        const char* upper;
        int expected;
    } cases[] = {
        {7, "=", "10", "", 3},          {7, "NOT IN", "10,20", "", 6},
        {7, "IN", "10 30", "", 9},      {5, "NOT BETWEEN", "1000", "3000", 3},
        {1, "LIKE", "S%", "", 2},       {1, "LIKE", "%\\_% ESCAPE \\", "", 0},
        {1, "IN", "SMITH,KING", "", 2}, {6, "IS NULL", "", "", 10},
        {4, "<", "1981-05-01", "", 4},  {4, ">=", "1987-05-23 00:00:00", "", 1},
    };
    for (const auto& c : cases) {
        auto r = empRows();
        auto& row = r[std::size_t(c.row)];
        row.op = c.op;
        row.lower = NormalizeFilterValue(c.op, row.dataType, c.lower);
        row.upper = NormalizeFilterValue(c.op, row.dataType, c.upper);
        // Sorting by SAL and hiding EMPNO in every case makes each statement carry a column list,
        // a WHERE and an ORDER BY.
        ToggleSortPosition(r, 5);
        r[0].shown = false;
        const QString sql =
            JoinStatement(BuildSelectList(r, "EMP", true, false, false), BuildFromClause("ZELVAR", "EMP", 0),
                          BuildWhereClause(BuildFilterCondition(r)), BuildOrderByClause(r));
        // Caught inside the loop, so one refused statement does not keep the remaining cases from
        // running.
        try {
            EXPECT_EQ(rowsOf(sql), c.expected) << sql.toStdString();
        } catch (const EDatabaseError& e) {
            ADD_FAILURE() << sql.toStdString() << ": " << e.Message().toStdString();
        }
    }
}
