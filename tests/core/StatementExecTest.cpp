// Statement helpers: errors shown once and logged once, scripts stopping at the first
// failing statement, export tags and statement kind names.
#include "SessionFixture.h"

#include "core/StatementExec.h"

using namespace zelvar::test;

// Checks the helpers that run SQL for the user, first those that need no server and then those run
// against a table made for each test. The plain tests cover export tags and the names of statement
// kinds. The server tests pass statements or whole scripts to the helpers, then compare the
// recorded messages, the event log and the row count of EXEC_LOG, so that a failure is seen in
// what is shown, what is logged and what reached the table. Messages and events add up within a
// test, which makes the order of the calls matter.
TEST(StatementExecTest, ExportTags)
{
    // A value set beforehand shows that the file name is overwritten even when no name is found.
    QString file = QStringLiteral("stale");
    // The tag is matched without regard to case, and the line after it gives the file name.
    EXPECT_EQ(GetExportTag({"select * from emp", "[exportcsv]", "C:\\OUT.CSV"}, file), 3);
    EXPECT_EQ(file, QStringLiteral("C:\\OUT.CSV"));
    // Nothing follows the tag, so the code is still 3 but the name is empty.
    EXPECT_EQ(GetExportTag({"select * from emp", "[ExportCSV]"}, file), 3);
    EXPECT_EQ(file, QString());
    // With two tags present the second one gives both the code and the file name.
    EXPECT_EQ(GetExportTag({"[ExportHTML]", "a.html", "[ExportTSV]", "b.tsv"}, file), 4);
    EXPECT_EQ(file, QStringLiteral("b.tsv"));
    // A tag at the end of a statement line is recognised too, but in this case the next line is
    // not taken as the file name.
    EXPECT_EQ(GetExportTag({"select 1 from dual -- [ExportXML2]", "x.xml"}, file), 6);
    EXPECT_EQ(file, QString());
    EXPECT_EQ(GetExportTag({"[ExportExcel]", "book.xlsx"}, file), 2);
    EXPECT_EQ(GetExportTag({"[ExportXML1]", "one.xml"}, file), 5);
    EXPECT_EQ(GetExportTag({"select 1 from dual"}, file), 0);
    EXPECT_EQ(file, QString());
}

TEST(StatementExecTest, StatementKindNames)
{
    // Adding 128 to a kind does not change its name: 129 reads as 1 and 137 as 9. 128 alone reads
    // as 0, which is unknown.
    const struct {
        int kind;
        const char* name;
    } cases[] = {{1, "SELECT"},  {129, "SELECT"}, {2, "UPDATE"},    {3, "DELETE"},   {4, "INSERT"},
                 {5, "CREATE"},  {6, "DROP"},     {7, "ALTER"},     {8, "BEGIN"},    {9, "DECLARE"},
                 {0, "Unknown"}, {10, "Unknown"}, {137, "DECLARE"}, {128, "Unknown"}};
    for (const auto& c : cases)
        EXPECT_EQ(StatementKindName(c.kind), QString::fromLatin1(c.name)) << c.kind;
}

namespace {

class StatementExecServer : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here before the session is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The table may be missing on the first run, so an error from the drop is of no interest.
        execQuietly(dm->DB, QStringLiteral("DROP TABLE EXEC_LOG"));
        sql(QStringLiteral("CREATE TABLE EXEC_LOG (N NUMBER, NOTE VARCHAR2(30))"));
    }
    // Counts the rows of EXEC_LOG. The condition is appended as it stands and must bring its own
    // WHERE.
    int rows(const QString& where = QString())
    {
        auto q = dm->CreateQuery();
        q->SQL.SetText(QStringLiteral("SELECT COUNT(*) C FROM EXEC_LOG ") + where);
        q->Open();
        return q->FieldByName(QStringLiteral("C"))->AsInteger();
    }
};

} // namespace

TEST_F(StatementExecServer, AFailureIsShownOnceAndLoggedByKind)
{
    // Kind -1 turns logging off: the error is shown but leaves no event.
    EXPECT_FALSE(ExecuteStatements({"INSERT INTO NO_SUCH_TABLE VALUES (1)"}, QStringLiteral("挿入"), -1));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().caption, QStringLiteral("エラー"));
    EXPECT_TRUE(messages.shown.first().text.contains(QStringLiteral("ORA-00942")));
    EXPECT_TRUE(EventLogLines.isEmpty());

    // With kind 2 the same error is shown and also logged, with the kind in field 1, the title in
    // field 2 and the server's message in field 4.
    EXPECT_FALSE(ExecuteStatements({"INSERT INTO NO_SUCH_TABLE", "VALUES (1)"}, QStringLiteral("挿入"), 2));
    EXPECT_EQ(messages.shown.size(), 2);
    ASSERT_EQ(EventLogLines.size(), 1);
    const QStringList event = newestEvent();
    EXPECT_EQ(event.value(1), QStringLiteral("2"));
    EXPECT_EQ(event.value(2), QStringLiteral("挿入"));
    EXPECT_TRUE(event.value(4).contains(QStringLiteral("ORA-00942")));

    // Opening shows nothing, logs by kind, and succeeds on a query.
    EXPECT_FALSE(OpenStatements({"SELECT * FROM NO_SUCH_TABLE"}, QStringLiteral("参照"), 1));
    EXPECT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("1"));
    // The leading comment must not hide the query. MAX over an empty table still returns one row.
    EXPECT_TRUE(OpenStatements({"/* Zelvar */ SELECT MAX(N) FROM EXEC_LOG"}, QString(), -1));
    EXPECT_TRUE(ExecuteStatements({"INSERT INTO EXEC_LOG VALUES (1, 'ok')"}, QString(), 2));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(EventLogLines.size(), 2); // no success line
}

TEST_F(StatementExecServer, AScriptStopsAtItsFailingStatement)
{
    TScriptStatementList statements;
    // The second statement gives three values for two columns and so fails on the server.
    const QStringList script = {"insert into exec_log values (1, 'first');",
                                "insert into exec_log values ('x', 'second', 'too many');",
                                "insert into exec_log values (3, 'third');"};
    EXPECT_FALSE(ExecuteScript(script, QStringLiteral("ｽｸﾘﾌﾟﾄ実行"), 2, statements));
    EXPECT_EQ(statements.size(), 3u); // the records stay with the caller
    EXPECT_EQ(messages.shown.size(), 1);
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("ｽｸﾘﾌﾟﾄ実行"));
    // One row means that the first insert was kept and the third never ran.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(rows(QStringLiteral("WHERE N = 1")), 1);
}

TEST_F(StatementExecServer, BlocksRunWithoutTheirSlashLine)
{
    // Stops here with a clear reason, since the script below cannot succeed on a server without
    // blocks.
    ASSERT_FALSE(serverLacks(QStringLiteral("BEGIN NULL; END;"))) << "the embedded server refuses blocks";
    TScriptStatementList statements;
    // The semicolon inside the literal must not end the block; the line with the slash does. The
    // last statement has no semicolon and still counts, which gives two records and two rows.
    const QStringList script = {"begin", "  insert into exec_log values (1, 'block; with semicolon');",
                                "end;", "/", "insert into exec_log values (2, 'plain')"};
    EXPECT_TRUE(ExecuteScript(script, QString(), 2, statements))
        << (messages.shown.isEmpty() ? std::string() : messages.shown.first().text.toStdString());
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_TRUE(statements[0].IsBlock);
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(StatementExecServer, TriggerReferencesAreNoBindVariables)
{
    execQuietly(dm->DB, QStringLiteral("DROP TRIGGER EXEC_LOG_NOTE"));
    // :NEW.NOTE has the form of a bind variable, so the text must reach the server without a value
    // being asked for it.
    EXPECT_TRUE(ExecuteStatements({"CREATE OR REPLACE TRIGGER EXEC_LOG_NOTE", "BEFORE INSERT ON EXEC_LOG",
                                   "FOR EACH ROW", "BEGIN", "  :NEW.NOTE := 'by trigger';", "END;"},
                                  QString(), 2))
        << (messages.shown.isEmpty() ? std::string() : messages.shown.first().text.toStdString());
    EXPECT_TRUE(messages.shown.isEmpty());
    // Left in place, the trigger would overwrite the note of later inserts into this table.
    execQuietly(dm->DB, QStringLiteral("DROP TRIGGER EXEC_LOG_NOTE"));
}
