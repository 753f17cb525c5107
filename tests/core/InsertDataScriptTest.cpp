// Every row of a table as INSERT statements: literal forms of each kind, the line
// breaking of long statements, and scripts that restore the same rows.
#include "ReadersFixture.h"
#include "ScriptPrint.h"

#include "core/InsertDataScript.h"
#include "core/ScriptSplitter.h"
#include "core/SettingsOutput.h"
#include "core/StatementExec.h"

using namespace zelvar::test;

// Fills small tables with chosen rows, has GetInsertScript write them as INSERT statements, and
// checks the text line by line. Another test deletes the rows, runs the script and compares the
// table with its earlier contents. Each statement is followed by a line holding a slash, and a
// long one is spread over several lines. The schema option is global and is set for each test and
// restored after it.
class InsertDataScriptServer : public ReadersFixture {
protected:
    void SetUp() override
    {
        ReadersFixture::SetUp();
        savedSchema_ = OptOutputSchema;
        // With this value the table name is written without its owner, as the expected lines have
        // it.
        OptOutputSchema = 2;
    }
    void TearDown() override
    {
        OptOutputSchema = savedSchema_;
        ReadersFixture::TearDown();
    }
    QStringList script(const QString& table)
    {
        QStringList lines;
        GetInsertScript(owner(), table, lines);
        return lines;
    }
    // The rows as text, in key order, for comparing a table before and after.
    QStringList rowTexts(const QString& select)
    {
        // Fields are joined with a bar and a null is written as <null>, so it cannot be taken for
        // other text. Nothing is sorted here: the given SELECT must have its own ORDER BY if it
        // returns several rows.
        auto q = dm->CreateQuery();
        q->SQL.SetText(select);
        q->Open();
        QStringList rows;
        for (; !q->Eof(); q->Next()) {
            QStringList values;
            for (int i = 0; i < q->FieldCount(); ++i)
                values << (q->Fields(i)->IsNull() ? QStringLiteral("<null>") : q->Fields(i)->AsString());
            rows << values.join(u'|');
        }
        return rows;
    }

private:
    int savedSchema_ = 0;
};

TEST_F(InsertDataScriptServer, LiteralOfEachKind)
{
    remake(
        {QStringLiteral("T_INS_KIND")},
        {QStringLiteral("CREATE TABLE T_INS_KIND (N NUMBER, S VARCHAR2(20), X VARCHAR2(5), D DATE, B BLOB)"),
         QStringLiteral("INSERT INTO T_INS_KIND VALUES (1, 'O''Brien', NULL, "
                        "TO_DATE('2024-05-01', 'YYYY-MM-DD'), NULL)"),
         QStringLiteral("INSERT INTO T_INS_KIND VALUES (2.5, '日本語', 'a', "
                        "TO_DATE('2024-05-01 13:30:00', 'YYYY-MM-DD HH24:MI:SS'), HEXTORAW('00FF'))")});
    // A date at midnight is written without a time, and one at 13:30 with it. The second row's
    // BLOB holds two bytes, yet it is written as null just like the empty one, so BLOB contents
    // are not carried by the script.
    const QStringList lines = script(QStringLiteral("T_INS_KIND"));
    // each date takes its statement past 80 characters, so the BLOB's null starts a line
    EXPECT_LINES(lines, (QStringList{"INSERT INTO \"T_INS_KIND\" values(1,'O''Brien',null,"
                                     "to_date('2024/05/01', 'yyyy/MM/dd'),",
                                     "null)", "/",
                                     "INSERT INTO \"T_INS_KIND\" values(2.5,'日本語','a',"
                                     "to_date('2024/05/01 13:30:00', 'yyyy/MM/dd hh24:mi:ss'),",
                                     "null)", "/"}));
    // a table without rows writes nothing
    sql(QStringLiteral("DELETE FROM T_INS_KIND"));
    // No rows means no lines at all, not even a slash.
    EXPECT_TRUE(script(QStringLiteral("T_INS_KIND")).isEmpty());
}

TEST_F(InsertDataScriptServer, LongStatementBreaksAfterTheValuePastEighty)
{
    remake(
        {QStringLiteral("T_INS_LONG")},
        {QStringLiteral("CREATE TABLE T_INS_LONG (A VARCHAR2(40), B VARCHAR2(40), C VARCHAR2(40), D NUMBER)"),
         QStringLiteral("INSERT INTO T_INS_LONG VALUES ('%1', '%2', '%3', 7)")
             .arg(QString(40, u'a'), QString(40, u'b'), QString(40, u'c'))});
    // The break comes after the value that passes the limit, not before it. The head is 32
    // characters and A with its quotes and comma 43, which makes 75, so B still goes on the same
    // line and takes it to 118. C then starts the next line.
    const QStringList lines = script(QStringLiteral("T_INS_LONG"));
    // the head and A take 68 characters, B takes the line past 80
    EXPECT_EQ(lines, (QStringList{"INSERT INTO \"T_INS_LONG\" values('" + QString(40, u'a') + "','" +
                                      QString(40, u'b') + "',",
                                  "'" + QString(40, u'c') + "',7)", "/"}));
}

TEST_F(InsertDataScriptServer, ScriptRestoresTheSameRows)
{
    // The rows hold what a script can easily spoil: quotes inside Japanese text, a 120-character
    // value that forces a line break, an ampersand, a negative fraction, and nulls in several
    // columns.
    remake({QStringLiteral("T_INS_BACK")},
           {QStringLiteral("CREATE TABLE T_INS_BACK (ID NUMBER, NAME VARCHAR2(40), NOTE VARCHAR2(200), "
                           "AT DATE, PIC BLOB)"),
            QStringLiteral("INSERT INTO T_INS_BACK VALUES (1, '山田 ''太郎''', NULL, "
                           "TO_DATE('2023-12-31', 'YYYY-MM-DD'), HEXTORAW('0102'))"),
            QStringLiteral("INSERT INTO T_INS_BACK VALUES (2, NULL, '%1', "
                           "TO_DATE('2024-02-29 13:30:00', 'YYYY-MM-DD HH24:MI:SS'), NULL)")
                .arg(QString(120, u'x')),
            QStringLiteral("INSERT INTO T_INS_BACK VALUES (-3.25, 'it''s & more', 'x', NULL, NULL)")});
    // PIC is left out of the comparison, since its bytes are not restored.
    const QString select = QStringLiteral("SELECT ID, NAME, NOTE, AT FROM T_INS_BACK ORDER BY ID");
    const QStringList before = rowTexts(select);
    const QStringList lines = script(QStringLiteral("T_INS_BACK"));
    // Only the rows are deleted. The script holds no CREATE TABLE, so the table must still exist
    // when it runs.
    sql(QStringLiteral("DELETE FROM T_INS_BACK"));
    TScriptStatementList statements;
    ASSERT_TRUE(ExecuteScript(lines, QStringLiteral("DATA"), 2, statements))
        << EventLogLines.join(u'\n').toStdString();
    EXPECT_EQ(rowTexts(select), before);
    // the BLOB column had no literal and comes back empty
    EXPECT_EQ(rowTexts(QStringLiteral("SELECT COUNT(*) FROM T_INS_BACK WHERE PIC IS NULL")),
              QStringList{"3"});
}

TEST_F(InsertDataScriptServer, FailedReadsWriteNothingMore)
{
    QStringList lines{QStringLiteral("kept")};
    GetInsertScript(owner(), QStringLiteral("NO_SUCH_TABLE"), lines);
    // An unknown table leaves the caller's list as it was, without half a statement.
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
    killOwnSession();
    GetInsertScript(owner(), QStringLiteral("EMP"), lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
    // Checked after both calls, so it shows that at least one of the failures was logged, not
    // which one.
    EXPECT_FALSE(EventLogLines.isEmpty());
}

TEST_F(InsertDataScriptServer, EveryRowOfManyRowsetsInOrder)
{
    // More rows than one rowset holds, so that the rows passed are let go while the
    // script is written; a value that needs its leading zero and a negative one.
    QStringList make{QStringLiteral("CREATE TABLE T_INS_MANY (ID NUMBER, F NUMBER, S VARCHAR2(10))"),
                     QStringLiteral("INSERT INTO T_INS_MANY VALUES (1, -0.5, 'a''b')")};
    // Each round copies the rows present and so doubles them, until the last takes only what is
    // missing. At 512 rows, min(512, 488) copies 488 and the table ends with IDs 1 to 1000.
    for (int have = 1; have < 1000; have *= 2)
        make << QStringLiteral("INSERT INTO T_INS_MANY SELECT ID + %1, F + 1, S FROM T_INS_MANY WHERE ID <= %2")
                    .arg(have)
                    .arg(std::min(have, 1000 - have));
    remake({QStringLiteral("T_INS_MANY")}, make);
    const QStringList lines = script(QStringLiteral("T_INS_MANY"));
    // Each row gives two lines, the statement and its slash. The row with ID n is therefore at
    // index 2 * (n - 1), so ID 1000 is at 1998.
    ASSERT_EQ(lines.size(), 2000);
    EXPECT_EQ(lines[0], QStringLiteral("INSERT INTO \"T_INS_MANY\" values(1,-0.5,'a''b')"));
    EXPECT_EQ(lines[2], QStringLiteral("INSERT INTO \"T_INS_MANY\" values(2,0.5,'a''b')"));
    // F grows by 1 with each copy a row went through. ID 1000 comes from 488, and its chain back
    // to ID 1 has eight copies, so F is -0.5 + 8 = 7.5.
    EXPECT_EQ(lines[1998], QStringLiteral("INSERT INTO \"T_INS_MANY\" values(1000,7.5,'a''b')"));
    for (int i = 0; i < 1000; ++i) {
        // The loop stops at the first row out of place, since every later one would fail as well.
        ASSERT_TRUE(lines[2 * i].startsWith(QStringLiteral("INSERT INTO \"T_INS_MANY\" values(%1,").arg(i + 1)))
            << lines[2 * i].toStdString();
        ASSERT_EQ(lines[2 * i + 1], QStringLiteral("/"));
    }
}
