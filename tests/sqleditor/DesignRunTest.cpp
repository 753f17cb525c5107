// Statements generated from designs on the demo schema run on the embedded server and
// return the rows of a hand-written equivalent, under both join syntaxes.
#include "sqleditor/DesignGridFixture.h"

#include "components/EditorEx.h"
#include "oci/OCIDataSet.h"
#include "shell/HelpRecorder.h"
#include "sqleditor/SelectGeneration.h"

#include <QAction>
#include <QMenu>
#include <functional>

using namespace zelvar::test;

namespace {

// Each test lays out table windows and join lines, fills grid rows, generates a SELECT into the
// editor and runs it. The helpers drive the grid by row numbers, which field() returns, so a row
// must be filled before it gets a sort or a criterion. Results are compared by value and column
// position, not by column name, so a hand-written query may use other aliases.
class DesignRunTest : public DesignGridFixture {
protected:
    void SetUp() override
    {
        // Saved before the base set-up, which may skip or fail: TearDown still runs then and must
        // have the real value to restore.
        savedOra_ = OptBuilderOraSyntaxUsed;
        DesignGridFixture::SetUp();
    }
    void TearDown() override
    {
        DesignGridFixture::TearDown();
        OptBuilderOraSyntaxUsed = savedOra_;
    }
    // Every row of the statement as "value|value|...".
    QStringList rows(const QString& text)
    {
        // A row with ENAME and DNAME becomes "KING|ACCOUNTING", so a missing, extra or swapped
        // column makes the comparison fail.
        QStringList out;
        auto q = dm->CreateQuery();
        q->SQL.SetText(text);
        q->Open();
        while (!q->Eof()) {
            QStringList values;
            for (int i = 0; i < q->FieldCount(); ++i)
                values << q->Fields(i)->AsString();
            out << values.join(u'|');
            q->Next();
        }
        return out;
    }
    QString generated()
    {
        // A non-fatal check, as the method must return a string; after a failure the caller still
        // gets whatever text the editor holds.
        EXPECT_TRUE(zelvar::sqleditor::generateSelect(editor));
        return editor->SQLText->text();
    }
    void sort(int row, bool descending = false)
    {
        // The toggle numbers the row after those already sorted, so the order of calls is the
        // order of the ORDER BY keys. The direction has to be written afterwards, because sorting
        // a row fills it in as ascending.
        grid->ToggleSort(row);
        if (descending) grid->SetCells(grid->DirectionCol(), row, QStringLiteral("降順"));
    }
    void criterion(int row, const QString& text, int col = -1)
    {
        // Looked up at call time, since aggregate mode inserts a column at 4 and moves the later
        // ones one to the right.
        if (col < 0) col = grid->CriteriaCol();
        const QString old = grid->Cells(col, row);
        grid->SetCells(col, row, text);
        // SetCells only stores the text; this call checks and rewrites it by the field's type, for
        // example CLERK to 'CLERK'.
        grid->ChangeValue(col, row, old, text);
    }
    bool savedOra_ = true;
};

struct Case {
    const char* name;
    std::function<void()> build;
    const char* expected;
    // False for a query without ORDER BY, whose rows may come back in any sequence.
    bool ordered = true;
};

TEST_F(DesignRunTest, GeneratedStatementsReturnTheRowsOfHandWrittenQueries)
{
    // Shared by the builders through reference captures. The windows are removed before each
    // round, so a builder must add its own before using these pointers.
    TQBTable *emp = nullptr, *dept = nullptr;
    // Link type 0 is an inner join, 1 keeps all rows of the first table, 2 those of the second; a
    // negative type draws no line.
    auto empDept = [&](int linkType, bool deptFirst = false) {
        emp = add(QStringLiteral("EMP"));
        dept = add(QStringLiteral("DEPT"), 200);
        if (linkType < 0) return;
        if (deptFirst)
            join(dept, QStringLiteral("DEPTNO"), emp, QStringLiteral("DEPTNO"), linkType);
        else
            join(emp, QStringLiteral("DEPTNO"), dept, QStringLiteral("DEPTNO"), linkType);
    };
    const QList<Case> cases = {
        {"inner join with a criterion on a hidden field",
         [&, this] {
             empDept(0);
             sort(field(emp, QStringLiteral("ENAME")));
             field(dept, QStringLiteral("DNAME"));
             const int sal = field(emp, QStringLiteral("SAL"));
             // Output "0" takes SAL out of the select list while its criterion still reaches the
             // WHERE clause, so two columns are expected.
             grid->SetCells(TColumnsGrid::OutputCol, sal, QStringLiteral("0"));
             criterion(sal, QStringLiteral("> 2000"));
         },
         "SELECT E.ENAME, D.DNAME FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO AND E.SAL > 2000 ORDER BY "
         "E.ENAME"},
        {"outer join keeps the department without employees",
         [&, this] {
             // DEPT is the first end here, so type 1 keeps its unmatched rows.
             empDept(1, true);
             sort(field(dept, QStringLiteral("DNAME")));
             sort(field(emp, QStringLiteral("ENAME")), true);
         },
         "SELECT D.DNAME, E.ENAME FROM DEPT D LEFT OUTER JOIN EMP E ON D.DEPTNO = E.DEPTNO ORDER BY D.DNAME, "
         "E.ENAME DESC"},
        {"right outer join drawn the other way",
         [&, this] {
             // EMP is the first end and type 2 keeps the second, so the result again holds every
             // department.
             empDept(2);
             sort(field(dept, QStringLiteral("DEPTNO")));
             sort(field(emp, QStringLiteral("EMPNO")));
         },
         "SELECT D.DEPTNO, E.EMPNO FROM DEPT D LEFT OUTER JOIN EMP E ON D.DEPTNO = E.DEPTNO ORDER BY 1, 2"},
        {"criteria with alternatives and a LIKE pattern",
         [&, this] {
             emp = add(QStringLiteral("EMP"));
             const int job = field(emp, QStringLiteral("JOB"));
             criterion(job, QStringLiteral("CLERK"));
             criterion(job, QStringLiteral("ANALYST"), grid->FirstOrCol());
             const int name = field(emp, QStringLiteral("ENAME"));
             sort(name);
             criterion(name, QStringLiteral("%S%"));
         },
         "SELECT JOB, ENAME FROM EMP WHERE JOB = 'CLERK' AND (ENAME LIKE '%S%' OR JOB = 'ANALYST') ORDER BY "
         "ENAME"},
        {"aggregate with GROUP BY, HAVING and a WHERE condition",
         [&, this] {
             emp = add(QStringLiteral("EMP"));
             const int deptno = field(emp, QStringLiteral("DEPTNO"));
             const int sal = field(emp, QStringLiteral("SAL"));
             const int job = field(emp, QStringLiteral("JOB"));
             // ClearGrid leaves aggregate mode before each round, so this toggle always switches
             // it on; the rows filled so far start as grouped.
             grid->ToggleAggregateMode();
             grid->PicklistCloseUp(4, sal, QStringLiteral("合計"));
             grid->PicklistCloseUp(4, job, QStringLiteral("Where 条件"));
             criterion(job, QStringLiteral("<> 'PRESIDENT'"));
             // On a summed row the criterion belongs to the group and goes into HAVING, while the
             // one on the JOB row filters single rows in WHERE.
             criterion(sal, QStringLiteral("> 5000"));
             // SAL is sorted before DEPTNO although it is the second column, which gives ORDER BY
             // 2 DESC, 1.
             sort(sal, true);
             sort(deptno);
         },
         "SELECT DEPTNO, SUM(SAL) FROM EMP WHERE JOB <> 'PRESIDENT' GROUP BY DEPTNO HAVING SUM(SAL) > 5000 "
         "ORDER BY 2 DESC, 1"},
        {"a chain pointing back names each table once",
         [&, this] {
             TQBTable* orders = add(QStringLiteral("ORDERS"));
             emp = add(QStringLiteral("EMP"), 200);
             dept = add(QStringLiteral("DEPT"), 400);
             join(emp, QStringLiteral("DEPTNO"), dept, QStringLiteral("DEPTNO"), 0);
             // This line ends at EMP, which the earlier line already brought in as its first
             // table; the FROM clause must not list it again.
             join(orders, QStringLiteral("EMPNO"), emp, QStringLiteral("EMPNO"), 0);
             sort(field(orders, QStringLiteral("ORDER_ID")));
             field(dept, QStringLiteral("DNAME"));
         },
         "SELECT O.ORDER_ID, D.DNAME FROM ORDERS O, EMP E, DEPT D WHERE O.EMPNO = E.EMPNO AND E.DEPTNO = "
         "D.DEPTNO ORDER BY O.ORDER_ID"},
        {"two windows of one table joined as manager and employee",
         [&, this] {
             emp = add(QStringLiteral("EMP"));
             TQBTable* boss = add(QStringLiteral("EMP"), 200);
             // Both windows show EMP, so only their aliases tell the employee's MGR from the
             // manager's EMPNO.
             join(emp, QStringLiteral("MGR"), boss, QStringLiteral("EMPNO"), 0);
             sort(field(emp, QStringLiteral("ENAME")));
             field(boss, QStringLiteral("ENAME"));
         },
         "SELECT E.ENAME, M.ENAME FROM EMP E, EMP M WHERE E.MGR = M.EMPNO ORDER BY E.ENAME"},
        {"tables without join lines",
         [&, this] {
             // Without a join line the tables form a cross product; the criterion on EMPNO leaves
             // each department paired with that one employee.
             empDept(-1);
             field(dept, QStringLiteral("*"));
             const int no = field(emp, QStringLiteral("EMPNO"));
             criterion(no, QStringLiteral("7900"));
         },
         "SELECT D.*, E.EMPNO FROM DEPT D, EMP E WHERE E.EMPNO = 7900", false},
    };
    for (const Case& c : cases) {
        for (const bool ora : {false, true}) {
            // Each design is built anew for both syntaxes, so the eight cases give sixteen
            // generated statements.
            OptBuilderOraSyntaxUsed = ora;
            area->RemoveAllTables();
            grid->ClearGrid();
            c.build();
            // A fatal failure inside a builder only leaves the function it occurs in, so the test
            // has to stop itself here.
            if (HasFatalFailure()) return;
            const QString text = generated();
            SCOPED_TRACE(std::string(c.name) + (ora ? " (+)" : " ANSI") + "\n" + text.toStdString());
            QStringList got, want;
            ASSERT_NO_THROW(got = rows(text));
            want = rows(QString::fromLatin1(c.expected));
            if (!c.ordered) {
                got.sort();
                want.sort();
            }
            // Two empty results would compare equal and prove nothing.
            EXPECT_FALSE(want.isEmpty());
            EXPECT_EQ(got, want);
        }
    }
}

TEST_F(DesignRunTest, TheDiagramsCommandReplacesTheEditorTextWhichRunsLikeTypedSql)
{
    // The expected text below is ANSI; a full outer join cannot be written with (+) on both sides.
    OptBuilderOraSyntaxUsed = false;
    editor->SQLText->setText(QStringLiteral("SELECT 1 FROM DUAL"));
    TQBTable* emp = add(QStringLiteral("EMP"));
    TQBTable* dept = add(QStringLiteral("DEPT"), 200);
    join(emp, QStringLiteral("DEPTNO"), dept, QStringLiteral("DEPTNO"), 3);
    field(dept, QStringLiteral("DNAME"));
    criterion(field(emp, QStringLiteral("ENAME")), QStringLiteral("K%"));
    // the area's help item opens the query designer's page
    {
        QAction* help = area->pmQBArea->findChild<QAction*>(QStringLiteral("Help1"));
        ASSERT_NE(help, nullptr);
        zelvar::test::HelpRecorder recorder;
        help->trigger();
        EXPECT_EQ(recorder.contexts, QList<int>{56});
    }
    QAction* generate = area->pmQBArea->findChild<QAction*>(QStringLiteral("RunGenerate1"));
    ASSERT_NE(generate, nullptr);
    ASSERT_TRUE(generate->isEnabled());
    generate->trigger();
    const QString text = editor->SQLText->text();
    // Aliases follow the order in which the windows were added, so EMP is A, while the select list
    // follows the grid rows, so B.DNAME comes first.
    EXPECT_EQ(text, QStringLiteral("SELECT\r\n  B.DNAME,\r\n  A.ENAME\r\nFROM\r\n  EMP A\r\n"
                                   "  FULL OUTER JOIN DEPT B ON A.DEPTNO = B.DEPTNO\r\nWHERE\r\n"
                                   "  A.ENAME LIKE 'K%'"));
    editor->QueryGoExecute();
    ASSERT_NE(editor->ResultQuery(), nullptr);
    EXPECT_TRUE(editor->ResultQuery()->Active());
    // Reads the first row of the opened result; the WHERE on ENAME also drops departments that the
    // full join kept without an employee.
    EXPECT_EQ(editor->ResultQuery()->FieldByName(QStringLiteral("ENAME"))->AsString(),
              QStringLiteral("KING"));

    // An output row aggregated as a WHERE condition stops the command before any change.
    grid->ToggleAggregateMode();
    grid->PicklistCloseUp(4, 2, QStringLiteral("Where 条件"));
    // Choosing the WHERE condition set the output cell to "0", so it is switched back on
    // afterwards to create the conflict.
    grid->SetCells(TColumnsGrid::OutputCol, 2, QStringLiteral("1"));
    messages.shown.clear();
    generate->trigger();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("［集計］列に［Where 条件］")));
    // Still the statement generated by the first trigger.
    EXPECT_EQ(editor->SQLText->text(), text);
}

} // namespace
