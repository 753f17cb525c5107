// The SELECT statement written from a query design: golden texts of the clause layout
// for designs built as plain snapshots.
#include "sqleditor/SelectGeneration.h"

#include <gtest/gtest.h>

namespace {

// Output "1" puts the field in the select list, and "0" keeps the row for its conditions alone.
// The three empty OrCells must exist because tests assign to them by index.
TDesignRow row(const QString& table, const QString& field, const QString& output = QStringLiteral("1"))
{
    TDesignRow r;
    r.Field = field;
    r.Table = table;
    r.Output = output;
    r.OrCells = {QString(), QString(), QString()};
    return r;
}

// EMP (alias A) and DEPT (alias B), joined from EMP.DEPTNO to DEPT.DEPTNO.
TDesignSnapshot empDept(int linkType)
{
    TDesignSnapshot d;
    d.Tables = {
        {QStringLiteral("SCOTT"), QStringLiteral("EMP"), QStringLiteral("EMP"), QStringLiteral("A")},
        {QStringLiteral("SCOTT"), QStringLiteral("DEPT"), QStringLiteral("DEPT"), QStringLiteral("B")}};
    // A link names its two tables by their index in Tables, here 0 for EMP and 1 for DEPT. The
    // types used in these tests are 0 inner, 1 left outer, 2 right outer, 3 full outer and 4
    // cross; a negative value leaves the tables unlinked, so a test can then remove DEPT without a
    // link pointing past the end of the list.
    if (linkType >= 0)
        d.Links << TDesignLink{0, 1, QStringLiteral("DEPTNO"), QStringLiteral("DEPTNO"), linkType};
    return d;
}

// Everything but the join syntax stays at the defaults of TBuilderLayout. The expected texts rely
// on them: upper case, each keyword on its own line, and one item a line indented by two spaces.
TBuilderLayout upper(bool ora)
{
    TBuilderLayout l;
    l.OraSyntaxUsed = ora;
    return l;
}

// Runs both steps with the same layout: the design is first collected into clauses, then the
// clauses are laid out as lines. Tests that care about the joins and not the line layout call the
// first step alone and look at FromItems.
QStringList generate(const TDesignSnapshot& d, const TBuilderLayout& l)
{
    return GenerateSelectFromDesign(CollectDesignClauses(d, l), l);
}

QStringList lines(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

// ENAME is the single sort key, descending, and DNAME is plain output. The third row is wholly
// empty and must leave no trace in the statement.
TDesignSnapshot exampleDesign(int linkType)
{
    TDesignSnapshot d = empDept(linkType);
    TDesignRow ename = row(QStringLiteral("EMP"), QStringLiteral("ENAME"));
    ename.SortOrder = QStringLiteral("1");
    ename.Direction = QStringLiteral("降順");
    d.Rows = {ename, row(QStringLiteral("DEPT"), QStringLiteral("DNAME")),
              row(QString(), QString(), QString())};
    return d;
}

TEST(SelectGeneration, LeftOuterJoinExampleInBothSyntaxes)
{
    EXPECT_EQ(generate(exampleDesign(1), upper(false)),
              lines({"SELECT", "  A.ENAME,", "  B.DNAME", "FROM", "  EMP A",
                     "  LEFT OUTER JOIN DEPT B ON A.DEPTNO = B.DEPTNO", "ORDER BY", "  A.ENAME DESC"}));
    // Oracle's (+) stands on the side that may lack a match, so a left outer join marks the DEPT
    // column. The join condition moves from FROM to WHERE and the tables become a comma list.
    EXPECT_EQ(generate(exampleDesign(1), upper(true)),
              lines({"SELECT", "  A.ENAME,", "  B.DNAME", "FROM", "  EMP A,", "  DEPT B", "WHERE",
                     "  A.DEPTNO = B.DEPTNO (+)", "ORDER BY", "  A.ENAME DESC"}));
    // A right outer join marks the first end.
    EXPECT_TRUE(
        generate(exampleDesign(2), upper(true)).contains(QStringLiteral("  A.DEPTNO (+) = B.DEPTNO")));
}

TEST(SelectGeneration, LayoutSettingsShapeTheLines)
{
    TDesignSnapshot d = exampleDesign(0);
    TBuilderLayout l = upper(false);
    // The first item now shares the line with its keyword, and later items line up under it: 7
    // spaces after "SELECT ", 5 after "FROM ".
    l.SeparateLine = false;
    l.SingleItem = true;
    EXPECT_EQ(generate(d, l),
              lines({"SELECT A.ENAME,", "       B.DNAME", "FROM EMP A",
                     "     INNER JOIN DEPT B ON A.DEPTNO = B.DEPTNO", "ORDER BY A.ENAME DESC"}));
    l.SingleItem = false;
    EXPECT_EQ(generate(d, l),
              lines({"SELECT A.ENAME, B.DNAME", "FROM EMP A INNER JOIN DEPT B ON A.DEPTNO = B.DEPTNO",
                     "ORDER BY A.ENAME DESC"}));
    // Past the right margin the line breaks after the item; the next starts at the indent.
    l.RightMargin = 10;
    // "SELECT A.ENAME, " is 16 characters long and so passes the margin of 10. The broken line
    // keeps its trailing space. ORDER BY is longer than the margin too, but has one item and
    // nothing to move to a next line.
    EXPECT_EQ(generate(d, l),
              lines({"SELECT A.ENAME, ", "       B.DNAME", "FROM EMP A ",
                     "     INNER JOIN DEPT B ON A.DEPTNO = B.DEPTNO", "ORDER BY A.ENAME DESC"}));
    // Right alignment pads FROM and WHERE to six characters; lower case everywhere.
    l = upper(true);
    // "from" gets two spaces in front and "where" one, so they end in the same column as "select".
    // "order by" is longer than six characters and is not padded. Continuation lines start at
    // column 7 for FROM as well, since its padded keyword is as wide as SELECT.
    l.KeywordAlign = 1;
    l.SeparateLine = false;
    l.SingleItem = true;
    l.KeywordCase = l.ItemCase = l.TableCase = l.AliasCase = 0;
    EXPECT_EQ(generate(d, l), lines({"select a.ename,", "       b.dname", "  from emp a,", "       dept b",
                                     " where a.deptno = b.deptno", "order by a.ename desc"}));
    // Proper case, keywords on their own line, items run on.
    l = upper(false);
    l.SingleItem = false;
    // Value 2 capitalises each keyword word, including those inside an item such as Inner Join, On
    // and Desc. Table, alias and column names follow their own case settings and stay in upper
    // case.
    l.KeywordCase = 2;
    EXPECT_EQ(generate(d, l),
              lines({"Select", "  A.ENAME, B.DNAME", "From",
                     "  EMP A Inner Join DEPT B On A.DEPTNO = B.DEPTNO", "Order By", "  A.ENAME Desc"}));
}

TEST(SelectGeneration, EdgeCasesOfTheClauses)
{
    // No output row with keywords inline: no SELECT line at all.
    TDesignSnapshot d = empDept(-1);
    d.Tables.removeLast();
    // The row is not output, yet its criterion still reaches WHERE. As the sole condition it is
    // written without parentheses.
    d.Rows = {row(QStringLiteral("EMP"), QStringLiteral("SAL"), QStringLiteral("0"))};
    d.Rows[0].Criteria = QStringLiteral("> 1000");
    TBuilderLayout l = upper(false);
    l.SeparateLine = false;
    EXPECT_EQ(generate(d, l), lines({"FROM EMP A", "WHERE A.SAL > 1000"}));

    // Without join lines the second table comes after CROSS JOIN.
    d = empDept(-1);
    // The table name in front of the star is replaced by the alias, giving A.* and not A.EMP.*.
    d.Rows = {row(QStringLiteral("EMP"), QStringLiteral("EMP.*"))};
    EXPECT_EQ(generate(d, upper(false)),
              lines({"SELECT", "  A.*", "FROM", "  EMP A", "  CROSS JOIN DEPT B"}));

    // A self-join is a WHERE condition, the table named once.
    d = empDept(-1);
    d.Tables.removeLast();
    // Both ends are table 0, so there is no second table to join. The condition goes to WHERE even
    // with ANSI joins selected and with link type 4.
    d.Links << TDesignLink{0, 0, QStringLiteral("MGR"), QStringLiteral("EMPNO"), 4};
    d.Rows = {row(QStringLiteral("EMP"), QStringLiteral("ENAME"))};
    EXPECT_EQ(generate(d, upper(false)),
              lines({"SELECT", "  A.ENAME", "FROM", "  EMP A", "WHERE", "  A.MGR = A.EMPNO"}));

    // Sort keys in the order of their numbers, 2 before 10.
    d = empDept(-1);
    d.Tables.removeLast();
    for (int i = 1; i <= 10; ++i) {
        TDesignRow r = row(QStringLiteral("EMP"), QStringLiteral("C%1").arg(i));
        // The numbers run against the row order: C1 gets 10 and C10 gets 1. Compared as text, "10"
        // would come before "2" and put C1 second; compared as numbers, C1 comes last.
        r.SortOrder = QString::number(11 - i);
        d.Rows << r;
    }
    const QStringList out = generate(d, upper(false));
    const qsizetype order = out.indexOf(QStringLiteral("ORDER BY"));
    // Without this check a missing clause would give index -1, and the lines compared next would
    // be taken from the start of the statement.
    ASSERT_GE(order, 0);
    EXPECT_EQ(out.mid(order + 1, 3), lines({"  A.C10,", "  A.C9,", "  A.C8,"}));
    EXPECT_EQ(out.last(), QStringLiteral("  A.C1"));
}

TEST(SelectGeneration, FullOuterJoinIsWrittenWithAnsiJoinsEvenUnderOracleSyntax)
{
    // The (+) notation cannot express a full outer join, so the Oracle setting gives way here: the
    // join stays in FROM and no WHERE clause is written.
    TDesignSnapshot d = exampleDesign(3);
    EXPECT_EQ(generate(d, upper(true)),
              lines({"SELECT", "  A.ENAME,", "  B.DNAME", "FROM", "  EMP A",
                     "  FULL OUTER JOIN DEPT B ON A.DEPTNO = B.DEPTNO", "ORDER BY", "  A.ENAME DESC"}));
}

TEST(SelectGeneration, ChainedJoinLinesNameEachTableOnce)
{
    // EMP -> DEPT, then ORDERS -> EMP (a line pointing back at a table already in FROM)
    // and a second line between EMP and DEPT.
    TDesignSnapshot d = empDept(0);
    d.Tables << TDesignTable{QStringLiteral("SCOTT"), QStringLiteral("ORDERS"), QStringLiteral("ORDERS"),
                             QStringLiteral("C")};
    // ORDERS is the left end of this left outer join, but EMP is already in FROM, so ORDERS is the
    // table being added. Seen from that side the join turns into RIGHT OUTER JOIN, while the
    // condition keeps the order of the link, C.EMPNO = A.EMPNO.
    d.Links << TDesignLink{2, 0, QStringLiteral("EMPNO"), QStringLiteral("EMPNO"), 1};
    // Both tables are already joined by the first link, so this one adds its condition to DEPT's
    // ON list with AND. It lands there although the ORDERS link comes before it in the list.
    d.Links << TDesignLink{1, 0, QStringLiteral("LOC"), QStringLiteral("JOB"), 0};
    d.Rows = {row(QStringLiteral("ORDERS"), QStringLiteral("ORDER_ID"))};
    EXPECT_EQ(generate(d, upper(false)),
              lines({"SELECT", "  C.ORDER_ID", "FROM", "  EMP A",
                     "  INNER JOIN DEPT B ON A.DEPTNO = B.DEPTNO AND B.LOC = A.JOB",
                     "  RIGHT OUTER JOIN ORDERS C ON C.EMPNO = A.EMPNO"}));
    // Two unconnected pairs: the second starts after CROSS JOIN.
    d.Tables << TDesignTable{QStringLiteral("SCOTT"), QStringLiteral("X"), QStringLiteral("X"),
                             QStringLiteral("D")}
             << TDesignTable{QStringLiteral("SCOTT"), QStringLiteral("Y"), QStringLiteral("Y"),
                             QStringLiteral("E")};
    // Replacing the links leaves ORDERS, index 2, without any. It is therefore written last, after
    // both linked pairs, even though it stands before X and Y in the table list.
    d.Links = {TDesignLink{0, 1, QStringLiteral("DEPTNO"), QStringLiteral("DEPTNO"), 0},
               TDesignLink{3, 4, QStringLiteral("K"), QStringLiteral("K"), 0}};
    EXPECT_EQ(CollectDesignClauses(d, upper(false)).FromItems,
              lines({"EMP A", "INNER JOIN DEPT B ON A.DEPTNO = B.DEPTNO", "CROSS JOIN X D",
                     "INNER JOIN Y E ON D.K = E.K", "CROSS JOIN ORDERS C"}));
}

TEST(SelectGeneration, CriteriaBecomePredicatesGroupedByKind)
{
    // A fragment that begins with an operator is put after the column as it stands, keeping its
    // own case; anything else is compared with "=". INDIA and ISLAND begin with the letters of IN
    // and IS but are values, so the operator must end as a word, while IN(1,2) shows that a
    // bracket ends it as well as a space.
    const struct {
        const char* fragment;
        const char* predicate;
    } cases[] = {{"> 5", "A.X > 5"},
                 {"LIKE 'A%'", "A.X LIKE 'A%'"},
                 {"like 'A%'", "A.X like 'A%'"},
                 {"BETWEEN 1 AND 9", "A.X BETWEEN 1 AND 9"},
                 {"IN (1,2)", "A.X IN (1,2)"},
                 {"IN(1,2)", "A.X IN(1,2)"},
                 {"IS NOT NULL", "A.X IS NOT NULL"},
                 {"NOT LIKE 'B%'", "A.X NOT LIKE 'B%'"},
                 {"<> 'abc'", "A.X <> 'abc'"},
                 {"'abc'", "A.X = 'abc'"},
                 {"10", "A.X = 10"},
                 {"INDIA", "A.X = INDIA"},
                 {"ISLAND", "A.X = ISLAND"}};
    for (const auto& c : cases)
        EXPECT_EQ(CriterionPredicate(QStringLiteral("A.X"), QString::fromUtf8(c.fragment)),
                  QString::fromUtf8(c.predicate))
            << c.fragment;

    // Two main criteria and one row of alternatives: (c1) AND ((c2) OR (alt)).
    TDesignSnapshot d = empDept(-1);
    d.Tables.removeLast();
    TDesignRow sal = row(QStringLiteral("EMP"), QStringLiteral("SAL"));
    sal.Criteria = QStringLiteral("> 1000");
    TDesignRow job = row(QStringLiteral("EMP"), QStringLiteral("JOB"));
    job.Criteria = QStringLiteral("'CLERK'");
    TDesignRow dept = row(QStringLiteral("EMP"), QStringLiteral("DEPTNO"), QStringLiteral("0"));
    // The filled cells of one row are joined by OR on the same column, and the empty middle cell
    // is skipped: A.DEPTNO = 10 OR A.DEPTNO = 20.
    dept.OrCells = {QStringLiteral("10"), QString(), QStringLiteral("20")};
    d.Rows = {sal, job, dept};
    TBuilderLayout l = upper(false);
    l.SeparateLine = false;
    l.SingleItem = false;
    // With run-on items and a wide margin the whole WHERE clause fits one line. The design has no
    // sort keys, so that line is the last one and last() returns it complete.
    l.RightMargin = 200;
    EXPECT_EQ(
        generate(d, l).last(),
        QStringLiteral("WHERE (A.SAL > 1000) AND ((A.JOB = 'CLERK') OR (A.DEPTNO = 10 OR A.DEPTNO = 20))"));

    // Alternatives of two rows after a join condition stay one group.
    d = empDept(0);
    TDesignRow a1 = row(QStringLiteral("EMP"), QStringLiteral("JOB"));
    a1.OrCells[0] = QStringLiteral("'CLERK'");
    TDesignRow a2 = row(QStringLiteral("DEPT"), QStringLiteral("LOC"));
    a2.OrCells[0] = QStringLiteral("'DALLAS'");
    d.Rows = {a1, a2};
    // Oracle syntax puts the join condition into WHERE ahead of the alternatives. AND binds
    // tighter than OR, so without the outer parentheses the join condition would apply to the JOB
    // test alone, and B.LOC = 'DALLAS' would match unjoined rows.
    l.OraSyntaxUsed = true;
    EXPECT_EQ(generate(d, l).last(),
              QStringLiteral("WHERE (A.DEPTNO = B.DEPTNO) AND ((A.JOB = 'CLERK') OR (B.LOC = 'DALLAS'))"));
}

// The aggregate label decides where a row's criterion goes: the summed row's goes to HAVING with
// the function around the column, and the row labelled as a condition goes to WHERE. A grouped
// column is written bare and repeated in GROUP BY.
TEST(SelectGeneration, AggregateModeWritesGroupByHavingAndPositions)
{
    TDesignSnapshot d = empDept(-1);
    d.Tables.removeLast();
    d.AggregateMode = true;
    TDesignRow deptno = row(QStringLiteral("EMP"), QStringLiteral("DEPTNO"));
    deptno.Aggregate = QStringLiteral("グループ化");
    deptno.SortOrder = QStringLiteral("2");
    TDesignRow sum = row(QStringLiteral("EMP"), QStringLiteral("SAL"));
    sum.Aggregate = QStringLiteral("合計");
    sum.Criteria = QStringLiteral("> 9000");
    sum.SortOrder = QStringLiteral("1");
    sum.Direction = QStringLiteral("降順");
    TDesignRow count = row(QStringLiteral("EMP"), QStringLiteral("EMPNO"));
    count.Aggregate = QStringLiteral("カウント");
    TDesignRow where = row(QStringLiteral("EMP"), QStringLiteral("JOB"), QStringLiteral("0"));
    where.Aggregate = QStringLiteral("Where 条件");
    where.Criteria = QStringLiteral("<> 'PRESIDENT'");
    d.Rows = {deptno, sum, count, where};
    // The sum has sort number 1 and so leads ORDER BY. It is written as 2, its position in the
    // select list, whereas the grouped column is sorted by name.
    EXPECT_EQ(generate(d, upper(true)),
              lines({"SELECT", "  A.DEPTNO,", "  SUM(A.SAL),", "  COUNT(A.EMPNO)", "FROM", "  EMP A", "WHERE",
                     "  A.JOB <> 'PRESIDENT'", "GROUP BY", "  A.DEPTNO", "HAVING", "  SUM(A.SAL) > 9000",
                     "ORDER BY", "  2 DESC,", "  A.DEPTNO"}));
    // An output row aggregated as a WHERE condition stops the generation.
    EXPECT_FALSE(HasOutputWhereRow(d));
    // The same design differs in this one flag, so the changed result comes from the output mark
    // on the condition row.
    d.Rows[3].Output = QStringLiteral("1");
    EXPECT_TRUE(HasOutputWhereRow(d));
}

TEST(SelectGeneration, ACrossJoinThatGainsAConditionBecomesAnInnerJoin)
{
    // A CROSS JOIN line and a second line between the same two tables.
    TDesignSnapshot d = empDept(4);
    // CROSS JOIN takes no ON clause in SQL, so the keyword must change once this link brings a
    // condition. The fields stored in the type 4 link do not appear in the result for this order.
    d.Links << TDesignLink{0, 1, QStringLiteral("LOC"), QStringLiteral("JOB"), 0};
    d.Rows = {row(QStringLiteral("EMP"), QStringLiteral("ENAME"))};
    EXPECT_EQ(CollectDesignClauses(d, upper(false)).FromItems,
              lines({"EMP A", "INNER JOIN DEPT B ON A.LOC = B.JOB"}));
    // The second line first: the CROSS JOIN line adds nothing to the inner join.
    std::swap(d.Links[0], d.Links[1]);
    // With the links swapped, the expected ON list holds both pairs, first LOC = JOB and then the
    // DEPTNO pair of the type 4 link. The order of the links thus affects the conditions, but the
    // join is INNER JOIN either way.
    EXPECT_EQ(CollectDesignClauses(d, upper(false)).FromItems,
              lines({"EMP A", "INNER JOIN DEPT B ON A.LOC = B.JOB AND A.DEPTNO = B.DEPTNO"}));
}

TEST(SelectGeneration, WordTablesOfTheGeneration)
{
    // Aggregate labels and their words, in the keyword case (lower case here).
    const struct {
        const char* label;
        const char* item;
    } aggregates[] = {{"グループ化", "a.sal"},       {"合計", "sum(a.sal)"},     {"平均", "avg(a.sal)"},
                      {"最小", "min(a.sal)"},        {"最大", "max(a.sal)"},     {"カウント", "count(a.sal)"},
                      {"標準偏差", "stddev(a.sal)"}, {"分散", "variance(a.sal)"}};
    for (const auto& c : aggregates) {
        TDesignSnapshot d = empDept(-1);
        d.Tables.removeLast();
        d.AggregateMode = true;
        TDesignRow r = row(QStringLiteral("EMP"), QStringLiteral("SAL"));
        r.Aggregate = QString::fromUtf8(c.label);
        d.Rows = {r};
        TBuilderLayout l = upper(true);
        l.KeywordCase = l.TableCase = l.ItemCase = l.AliasCase = 0;
        l.SeparateLine = false;
        // value(0) yields an empty string for an empty list, so a label that generates nothing
        // fails the comparison and does not index past the end.
        EXPECT_EQ(generate(d, l).value(0), QStringLiteral("select ") + QString::fromUtf8(c.item)) << c.label;
    }

    // The join keywords by line type in the keyword case; a table left over always
    // comes after "CROSS JOIN" in upper case.
    const char* const joins[] = {"inner join dept b on a.deptno = b.deptno",
                                 "left outer join dept b on a.deptno = b.deptno",
                                 "right outer join dept b on a.deptno = b.deptno",
                                 "full outer join dept b on a.deptno = b.deptno", "cross join dept b"};
    // The loop variable is both the link type and the index into joins, so the order of that array
    // must follow the type numbers. Type 4 drops the link's fields and writes no ON.
    for (int type = 0; type < 5; ++type) {
        TDesignSnapshot d = empDept(type);
        // BONUS has no link, which makes it the left-over table in every round.
        d.Tables << TDesignTable{QStringLiteral("SCOTT"), QStringLiteral("BONUS"), QStringLiteral("BONUS"),
                                 QStringLiteral("C")};
        d.Rows = {row(QStringLiteral("EMP"), QStringLiteral("ENAME"))};
        TBuilderLayout l = upper(false);
        l.KeywordCase = l.TableCase = l.ItemCase = l.AliasCase = 0;
        EXPECT_EQ(CollectDesignClauses(d, l).FromItems,
                  QStringList({"emp a", QString::fromUtf8(joins[type]), "CROSS JOIN bonus c"}))
            << type;
    }

    // The continuation indent of each clause with keywords inline and one item a line.
    TDesignSnapshot d = empDept(-1);
    d.AggregateMode = true;
    TDesignRow g1 = row(QStringLiteral("EMP"), QStringLiteral("DEPTNO"));
    g1.Aggregate = QStringLiteral("グループ化");
    g1.SortOrder = QStringLiteral("1");
    TDesignRow g2 = row(QStringLiteral("DEPT"), QStringLiteral("LOC"));
    g2.Aggregate = QStringLiteral("グループ化");
    g2.SortOrder = QStringLiteral("2");
    // The sum has no sort number, so it is missing from ORDER BY although it is output.
    TDesignRow sum = row(QStringLiteral("EMP"), QStringLiteral("SAL"));
    sum.Aggregate = QStringLiteral("合計");
    sum.Criteria = QStringLiteral("> 1");
    TDesignRow where = row(QStringLiteral("EMP"), QStringLiteral("JOB"), QStringLiteral("0"));
    where.Aggregate = QStringLiteral("Where 条件");
    where.Criteria = QStringLiteral("IS NOT NULL");
    d.Rows = {g1, g2, sum, where};
    TBuilderLayout l = upper(true);
    l.SeparateLine = false;
    // Continuation lines are indented by the keyword's length plus one: 7 for SELECT, 5 for FROM,
    // 9 for GROUP BY and ORDER BY. WHERE and HAVING have one condition each here and need no
    // second line.
    EXPECT_EQ(generate(d, l),
              lines({"SELECT A.DEPTNO,", "       B.LOC,", "       SUM(A.SAL)", "FROM EMP A,", "     DEPT B",
                     "WHERE A.JOB IS NOT NULL", "GROUP BY A.DEPTNO,", "         B.LOC",
                     "HAVING SUM(A.SAL) > 1", "ORDER BY A.DEPTNO,", "         B.LOC"}));
}

} // namespace
