// Execution plans: EXPLAIN PLAN on the embedded server, the bind-variable refusal, the
// configured plan table, and the .EXP file written byte for byte and read back.
#include "SessionFixture.h"

#include "core/ExplainPlan.h"
#include "core/TextFiles.h"

using namespace zelvar::test;
using zelvar::core::ReadExplainPlanFile;

namespace {

// Fills only the fields that every test row needs; callers set the others on the returned copy.
TExplainRow row(const QString& operation, const QString& options, int id, int parent)
{
    TExplainRow r;
    r.StatementId = QStringLiteral("ZTELO");
    r.Operation = operation;
    r.Options = options;
    r.Id = id;
    r.ParentId = parent;
    return r;
}

QList<TExplainRow> goldenRows()
{
    // The root has 0 as both its Id and its ParentId, so the parent number alone does not tell a
    // root from a child of row 0.
    TExplainRow root = row(QStringLiteral("SELECT STATEMENT"), QString(), 0, 0);
    root.Optimizer = QStringLiteral("CHOOSE");
    root.Cost = 3;
    root.Bytes = 120;
    root.Cardinality = 4;
    TExplainRow scan = row(QStringLiteral("TABLE ACCESS"), QStringLiteral("FULL"), 1, 0);
    scan.ObjectOwner = QStringLiteral("ZELVAR");
    scan.ObjectName = QStringLiteral("EMP");
    scan.ObjectType = QStringLiteral("TABLE"); // not kept in the file
    scan.Optimizer = QStringLiteral("ANALYZED");
    scan.Position = 1;
    // A negative number has to keep its sign through the file.
    scan.Bytes = -5;
    scan.Cardinality = 14;
    scan.PartitionStart = QStringLiteral("1");
    scan.PartitionStop = QStringLiteral("KEY");
    return {root, scan};
}

// Compares the 14 fields that the plan file holds. ObjectType and Node are left out because they
// do not survive a save. The size check returns from this helper only, which keeps the loop inside
// both lists, but the calling test runs on.
void expectSameRows(const QList<TExplainRow>& a, const QList<TExplainRow>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].StatementId, b[i].StatementId);
        EXPECT_EQ(a[i].Operation, b[i].Operation);
        EXPECT_EQ(a[i].Options, b[i].Options);
        EXPECT_EQ(a[i].ObjectOwner, b[i].ObjectOwner);
        EXPECT_EQ(a[i].ObjectName, b[i].ObjectName);
        EXPECT_EQ(a[i].Optimizer, b[i].Optimizer);
        EXPECT_EQ(a[i].Id, b[i].Id);
        EXPECT_EQ(a[i].ParentId, b[i].ParentId);
        EXPECT_EQ(a[i].Position, b[i].Position);
        EXPECT_EQ(a[i].Cost, b[i].Cost);
        EXPECT_EQ(a[i].Bytes, b[i].Bytes);
        EXPECT_EQ(a[i].Cardinality, b[i].Cardinality);
        EXPECT_EQ(a[i].PartitionStart, b[i].PartitionStart);
        EXPECT_EQ(a[i].PartitionStop, b[i].PartitionStop);
    }
}

// Writes the plan file and reads it back: the same statement lines and rows.
void expectRoundTrip(const QString& path, const QStringList& sql, const QList<TExplainRow>& rows)
{
    SaveExplainPlanFile(path, sql, rows);
    // The lists start empty and apart from the caller's, so whatever they hold afterwards came
    // from the file.
    QStringList readSql;
    QList<TExplainRow> readRows;
    ASSERT_TRUE(ReadExplainPlanFile(path, readSql, readRows));
    EXPECT_EQ(readSql, sql);
    expectSameRows(readRows, rows);
}

} // namespace

TEST(ExplainPlanTest, OperationKinds)
{
    // The match is case-sensitive: "INDEX" gives 5 but "index" gives 0, the value for operations
    // without a kind. "TABLE ACCESS" and "FIXED TABLE" share kind 4.
    const struct {
        const char* operation;
        int kind;
    } cases[] = {{"FILTER", 1},
                 {"SORT", 2},
                 {"VIEW", 3},
                 {"TABLE ACCESS", 4},
                 {"FIXED TABLE", 4},
                 {"INDEX", 5},
                 {"NESTED LOOPS", 6},
                 {"UNION-ALL", 7},
                 {"MERGE JOIN", 8},
                 {"HASH JOIN", 9},
                 {"index", 0},
                 {"SELECT STATEMENT", 0},
                 {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PlanOperationKind(QString::fromLatin1(c.operation)), c.kind) << c.operation;
}

TEST(ExplainPlanTest, ThePlanFileMatchesTheGoldenFileAndReadsBack)
{
    TempFolder dir;
    // The Japanese text brings the file's encoding into the byte comparison, and the empty last
    // line must not be lost when the statement is read back.
    const QStringList sql = {QStringLiteral("-- 社員の一覧"), QStringLiteral("select * from emp"), QString()};
    const QString path = dir.file(QStringLiteral("PLAN.EXP"));
    // A file already stands at the path, so saving has to replace it; appended or left-over bytes
    // would break the comparison with the golden file.
    ASSERT_TRUE(writeFile(path, "old content that is longer than nothing"));
    expectRoundTrip(path, sql, goldenRows());
    // The object type is not kept: the golden file has no "TABLE" field.
    EXPECT_EQ(readFile(path), readFile(QStringLiteral(ZELVAR_TEST_DATA_DIR "/ExplainPlan.EXP")));
}

TEST(ExplainPlanTest, EveryWrittenFileReadsBack)
{
    TempFolder dir;
    // Texts with the separators inside them, a leading quote, a line break, and a
    // statement that holds the plan and end markers as lines of its own.
    TExplainRow odd = row(QStringLiteral("TABLE ACCESS"), QStringLiteral("BY INDEX ROWID, BATCHED"), 1, 0);
    // Each text holds something that the row format itself uses: quotes, "," or ";". A lone quote
    // as the last field would swallow the end of the row if it were written without escaping.
    odd.ObjectName = QStringLiteral("\"ODD\",NAME;X");
    odd.Optimizer = QStringLiteral("a;b");
    odd.PartitionStart = QStringLiteral("KEY(I),");
    odd.PartitionStop = QStringLiteral("\"");
    QList<TExplainRow> rows = {row(QStringLiteral("SELECT STATEMENT"), QString(), 0, 0), odd};
    const QStringList sql = {QStringLiteral("select 1 from dual"), QStringLiteral("[EXPLAN]"),
                             QStringLiteral("[END]"), QStringLiteral("[SQL]")};
    const QString path = dir.file(QStringLiteral("ODD.EXP"));
    expectRoundTrip(path, sql, rows);

    // A line break inside a text cannot stand in a row line; it is written as a blank.
    rows[1].Options = QStringLiteral("TWO\r\nLINES");
    // The round-trip helper cannot be used here because the text changes on purpose: the CR LF
    // pair becomes one blank, not two. The object name is checked as well, to show that the
    // neighbouring fields did not move.
    SaveExplainPlanFile(path, sql, rows);
    QStringList readSql;
    QList<TExplainRow> readRows;
    ASSERT_TRUE(ReadExplainPlanFile(path, readSql, readRows));
    ASSERT_EQ(readRows.size(), 2);
    EXPECT_EQ(readRows[1].Options, QStringLiteral("TWO LINES"));
    EXPECT_EQ(readRows[1].ObjectName, rows[1].ObjectName);
}

TEST(ExplainPlanTest, ReaderRefusesOtherFilesAndBadNumbers)
{
    TempFolder dir;
    QStringList sql = {QStringLiteral("kept")};
    QList<TExplainRow> rows = goldenRows();
    const QString other = dir.file(QStringLiteral("OTHER.EXP"));
    ASSERT_TRUE(writeFile(other, "select 1 from dual\r\n"));
    // Both a file without the markers and an empty one give false, and the caller's lists stay as
    // they were: one statement line and two rows.
    EXPECT_FALSE(ReadExplainPlanFile(other, sql, rows));
    ASSERT_TRUE(writeFile(other, ""));
    EXPECT_FALSE(ReadExplainPlanFile(other, sql, rows));
    EXPECT_EQ(sql, QStringList{"kept"});
    EXPECT_EQ(rows.size(), 2);

    // Separators as an older writer left them: ";" when no "," follows, fields missing.
    ASSERT_TRUE(writeFile(other, "[SQL]\r\nselect 1\r\n[EXPLAN]\r\nID;OP;OPT;;;;0;0;0;0;0;0;;\r\n"));
    ASSERT_TRUE(ReadExplainPlanFile(other, sql, rows));
    EXPECT_EQ(sql, QStringList{"select 1"});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Operation, QStringLiteral("OP"));

    // The seventh field is the first of the six numbers. The markers are right here, so "zero"
    // raises EConvertError instead of the plain false given for a foreign file.
    ASSERT_TRUE(writeFile(other, "[SQL]\r\nselect 1\r\n[EXPLAN]\r\nZ,OP,,,,,zero,0,0,0,0,0,,,\r\n[END]\r\n"));
    EXPECT_THROW(ReadExplainPlanFile(other, sql, rows), zelvar::core::EConvertError);
    // A file that cannot be opened raises EInOutError, in reading as in writing; false is kept for
    // files that open but hold no plan.
    EXPECT_THROW(ReadExplainPlanFile(dir.file(QStringLiteral("MISSING.EXP")), sql, rows),
                 zelvar::core::EInOutError);
    EXPECT_THROW(SaveExplainPlanFile(dir.file(QStringLiteral("no/such/folder/X.EXP")), sql, rows),
                 zelvar::core::EInOutError);
}

TEST(ExplainPlanTest, LongTextsAreCutToTheirFieldWidths)
{
    TempFolder dir;
    TExplainRow r = row(QStringLiteral("TABLE ACCESS"), QStringLiteral("FULL"), 0, 0);
    // One character over the limit: 31 go in and 30 come back, without an error.
    r.ObjectName = QString(31, QLatin1Char('N'));
    const QString path = dir.file(QStringLiteral("LONG.EXP"));
    SaveExplainPlanFile(path, {QStringLiteral("select 1 from dual")}, {r});
    QStringList sql;
    QList<TExplainRow> rows;
    ASSERT_TRUE(ReadExplainPlanFile(path, sql, rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].ObjectName, QString(30, QLatin1Char('N')));
}

namespace {

class ExplainPlanServer : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function. Without this
        // check the probe below would run on a session that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        // The probe has its own statement id, so it cannot add to the counts that the tests take
        // for their ids. A refusal fails the test rather than skipping it.
        ASSERT_FALSE(serverLacks(QStringLiteral(
            "EXPLAIN PLAN SET STATEMENT_ID='PROBE' INTO PLAN_TABLE FOR SELECT * FROM DUAL")))
            << "the embedded server refuses EXPLAIN PLAN";
    }
    // Makes a plan table of the given name in the login schema, shaped as the standard one.
    void createPlanTable(const QString& name)
    {
        // A table left by an earlier run would make the CREATE fail, and on a first run there is
        // none to drop, so this statement is allowed to fail. The condition 1 = 0 then copies the
        // columns of PLAN_TABLE without its rows.
        execQuietly(dm->DB, QStringLiteral("DROP TABLE ") + name);
        sql(QStringLiteral("CREATE TABLE %1 AS SELECT * FROM PLAN_TABLE WHERE 1 = 0").arg(name));
    }
    int planRows(const QString& table, const QString& id)
    {
        // The id is bound, so one with an apostrophe such as O'Brien needs no quoting. A table
        // name cannot be bound and goes into the text, so pass only plain names. COUNT(*) returns
        // one row even for an empty table, so the field can be read without an end check.
        auto q = dm->CreateQuery();
        q->SQL.SetText(QStringLiteral("SELECT COUNT(*) C FROM %1 WHERE STATEMENT_ID = :ID").arg(table));
        q->ParamByName(QStringLiteral("ID"))->SetAsString(id);
        q->Open();
        return q->FieldByName(QStringLiteral("C"))->AsInteger();
    }
};

// A join gives a plan of several rows, and the leading blanks of its lines have to survive the
// plan file. It must stay free of bind variables, or the tests that expect a plan would be
// refused.
const QStringList kJoin = {QStringLiteral("select e.ename, d.dname"), QStringLiteral("  from emp e, dept d"),
                           QStringLiteral(" where e.deptno = d.deptno")};

} // namespace

TEST_F(ExplainPlanServer, PlanRowsComeOrderedById)
{
    QList<TExplainRow> rows;
    ASSERT_TRUE(GetExplainPlan(kJoin, QStringLiteral("PLAN_TABLE"), QStringLiteral("ZTELO"), rows))
        << newestEvent().value(4).toStdString();
    ASSERT_GE(rows.size(), 2);
    for (qsizetype k = 0; k < rows.size(); ++k) {
        // Ids run from 0 without gaps, so the id equals the list index. Each later row names a
        // parent with a smaller id, which means that a parent comes before its children. Node is
        // still null: fetching the rows does not link them to anything.
        EXPECT_EQ(rows[k].Id, k);
        EXPECT_EQ(rows[k].StatementId, QStringLiteral("ZTELO"));
        EXPECT_EQ(rows[k].Node, nullptr);
        if (k > 0) EXPECT_LT(rows[k].ParentId, k);
    }
    EXPECT_FALSE(rows[0].Operation.isEmpty());

    // The plan as read from the server goes through its file unchanged.
    expectRoundTrip(folder.file(QStringLiteral("JOIN.EXP")), kJoin, rows);

    const int first = planRows(QStringLiteral("PLAN_TABLE"), QStringLiteral("ZTELO"));

    // Explaining again under the same id replaces the plan.
    rows.clear();
    ASSERT_TRUE(GetExplainPlan({QStringLiteral("select * from dept")}, QStringLiteral("PLAN_TABLE"),
                               QStringLiteral("ZTELO"), rows));
    // If the old rows had stayed, the table would hold more rows under this id than the call
    // returned.
    EXPECT_EQ(planRows(QStringLiteral("PLAN_TABLE"), QStringLiteral("ZTELO")), rows.size());
    EXPECT_LE(rows.size(), first);
    EXPECT_TRUE(EventLogLines.isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ExplainPlanServer, AStatementWithABindIsRefused)
{
    QList<TExplainRow> rows;
    // A good plan is stored first, so that there are rows whose removal can be seen after the
    // refusal.
    ASSERT_TRUE(GetExplainPlan(kJoin, QStringLiteral("PLAN_TABLE"), QStringLiteral("ZTELO"), rows));
    ASSERT_GT(planRows(QStringLiteral("PLAN_TABLE"), QStringLiteral("ZTELO")), 0);
    EXPECT_FALSE(GetExplainPlan({QStringLiteral("select * from emp"), QStringLiteral(" where empno = :no")},
                                QStringLiteral("PLAN_TABLE"), QStringLiteral("ZTELO"), rows));
    // The refusal is told in a message box and leaves the event log empty. The old plan is already
    // gone by then, so a refused statement still costs the user the plan stored under that id.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text,
              QStringLiteral("実行計画の取得に失敗しました！\r\nSQL文に、バインド変数が含まれています。"));
    EXPECT_EQ(messages.shown.first().caption, QStringLiteral("エラー"));
    EXPECT_TRUE(EventLogLines.isEmpty());
    EXPECT_EQ(planRows(QStringLiteral("PLAN_TABLE"), QStringLiteral("ZTELO")), 0); // the delete stays

    // A colon inside a literal or a comment is no bind variable.
    EXPECT_TRUE(GetExplainPlan({QStringLiteral("select ':x' from emp -- :y")}, QStringLiteral("PLAN_TABLE"),
                               QStringLiteral("ZTELO"), rows));
}

TEST_F(ExplainPlanServer, TheConfiguredPlanTableAndIdAreUsedAndCannotChangeTheStatements)
{
    createPlanTable(QStringLiteral("MY_PLANS"));
    QList<TExplainRow> rows;
    // The apostrophe would end a quoted literal early if the id were pasted into the statement
    // unescaped.
    ASSERT_TRUE(GetExplainPlan(kJoin, QStringLiteral("MY_PLANS"), QStringLiteral("O'Brien"), rows))
        << newestEvent().value(4).toStdString();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0].StatementId, QStringLiteral("O'Brien"));
    EXPECT_EQ(planRows(QStringLiteral("MY_PLANS"), QStringLiteral("O'Brien")), rows.size());

    // A table name that is not a name only names a (missing) table.
    EXPECT_FALSE(
        GetExplainPlan(kJoin, QStringLiteral("MY_PLANS WHERE 1=1 OR 'a'"), QStringLiteral("ZTELO"), rows));
    EXPECT_EQ(planRows(QStringLiteral("MY_PLANS"), QStringLiteral("O'Brien")), rows.size());
    ASSERT_EQ(EventLogLines.size(), 1);
    // Unlike the bind refusal, a server error goes to the event log with kind 2 and shows no
    // message. ORA-00942 is Oracle's error for a table or view that does not exist.
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("実行計画取得(EXPLAIN PLAN)"));
    EXPECT_TRUE(newestEvent().value(4).contains(QStringLiteral("ORA-00942")));
    EXPECT_TRUE(messages.shown.isEmpty());
}
