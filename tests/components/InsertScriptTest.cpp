// INSERT scripts of the data source: values by class, the 80-byte wrap, table
// naming, append mode, columns the script cannot write, and the script run back
// against the embedded server.
#include "DataOutputFixture.h"

#include "components/InsertScript.h"

using namespace zelvar::test;
using namespace zelvar::platform;
using namespace zelvar::components;

namespace {

// The tests start with output going to data.sql in the fixture's directory, owner SYSTEM and
// object OUTFIX. They change single options, call SaveToScript, and read the file back as text or
// run it on db_.
class InsertScriptTest : public DataOutputTest {
protected:
    void SetUp() override
    {
        DataOutputTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so without this check
        // the lines below would still run on a fixture that was not set up.
        if (IsSkipped()) return;
        source_->FileName = dir_.file(QStringLiteral("data.sql"));
        scriptOut().OwnerName = QStringLiteral("SYSTEM");
        scriptOut().ObjectName = QStringLiteral("OUTFIX");
        scriptOut().FormatDate = QStringLiteral("yyyy/mm/dd");
    }
    DataSourceEx::TScriptOut& scriptOut() { return *source_->ScriptOut(); }
    // The script ends with a line break, so the split yields an empty last element; the expected
    // lists below close with QString() for that reason.
    QStringList scriptLines() { return textOf(source_->FileName).split(QStringLiteral("\r\n")); }

    // Runs every statement of the script (the lines before each "/").
    void runScript(const QString& path)
    {
        // Gathers the lines of one statement. A wrapped INSERT gets its line breaks back, and a
        // leading "--" line is sent along with the statement after it. Text after the last "/"
        // would not be run.
        QStringList statement;
        for (const QString& line : textOf(path).split(QStringLiteral("\r\n"))) {
            // The slash and SET DEFINE OFF are instructions for a script client, not SQL, so
            // neither reaches the server.
            if (line == u'/') {
                exec(db_, statement.join(QStringLiteral("\r\n")));
                statement.clear();
            } else if (!line.isEmpty() && line != QStringLiteral("SET DEFINE OFF")) {
                statement << line;
            }
        }
    }
};

} // namespace

TEST_F(InsertScriptTest, ValuesByClass)
{
    // The rows cover the forms of a value. Row 1 has a date at midnight, written with FormatDate
    // alone. Row 4 has a time of day, so hh24:mi:ss is added to the format, and the quote in
    // O'Neil is doubled. Row 2 has nulls, written without quotes.
    auto q = open(QStringLiteral("SELECT ID, NAME, HIRED FROM OUTFIX WHERE ID IN (1, 2, 4) ORDER BY ID"));
    source_->SetDataSet(q.get());
    ASSERT_EQ(source_->SaveToScript(), 3);
    EXPECT_EQ(
        scriptLines(),
        (QStringList{QStringLiteral("INSERT INTO SYSTEM.OUTFIX values(1,'Smith, J',to_date('2020/01/31', "
                                    "'yyyy/mm/dd'))"),
                     QStringLiteral("/"), QStringLiteral("INSERT INTO SYSTEM.OUTFIX values(2,null,null)"),
                     QStringLiteral("/"),
                     QStringLiteral("INSERT INTO SYSTEM.OUTFIX values(4,'O''Neil',to_date('1999/12/31 "
                                    "23:59:59', 'yyyy/mm/dd hh24:mi:ss'))"),
                     QStringLiteral("/"), QString()}));
}

TEST_F(InsertScriptTest, LongRecordsWrapAfterTheValueThatPassesEightyBytes)
{
    // 30 double-byte characters are 60 bytes in the file but 30 characters.
    const QString wide(30, QChar(u'漢'));
    auto q = open(QStringLiteral("SELECT 1 A, '%1' B, 'xyz' C, 'end' D FROM DUAL").arg(wide));
    source_->SetDataSet(q.get());
    scriptOut().OutputSchema = 2;
    ASSERT_EQ(source_->SaveToScript(), 1);
    const QStringList lines = scriptLines();
    ASSERT_EQ(lines.size(), 4);
    // Counted in characters this line has just 61, well under 80, so the break after B shows that
    // the limit is measured in file bytes. The value that crosses the limit stays whole, and its
    // comma stays on the old line.
    EXPECT_EQ(lines[0], QStringLiteral("INSERT INTO OUTFIX values(1,'%1',").arg(wide)); // 92 bytes
    EXPECT_EQ(lines[1], QStringLiteral("'xyz','end')"));                                // not indented
    EXPECT_EQ(lines[2], QStringLiteral("/"));
}

TEST_F(InsertScriptTest, TableNameByOutputSchema)
{
    // Schema 0 puts the owner in front, 1 does so when the owner differs from the user, and 2
    // leaves it out. The comparison is case-sensitive: scott against SCOTT counts as different. A
    // value outside these, here 7, yields an empty name.
    struct Case {
        int schema;
        const char* user;
        const char* owner;
        const char* name;
    } cases[] = {{0, "SCOTT", "SCOTT", "SCOTT.EMP"},
                 {1, "SCOTT", "SCOTT", "EMP"},
                 {1, "SCOTT", "scott", "scott.EMP"},
                 {2, "SCOTT", "HR", "EMP"},
                 {7, "SCOTT", "HR", ""}};
    for (const Case& c : cases) {
        ScriptOptions options;
        options.OutputSchema = c.schema;
        options.UserName = QString::fromLatin1(c.user);
        options.OwnerName = QString::fromLatin1(c.owner);
        options.ObjectName = QStringLiteral("EMP");
        EXPECT_EQ(scriptTableName(options), QString::fromLatin1(c.name)) << c.schema << c.owner;
    }
}

TEST_F(InsertScriptTest, AppendAddsToTheFileWithoutQuestionOrBackup)
{
    // The answer to a question would be No, which stops the output. Getting 4 and a single box,
    // the report, shows that append mode asked nothing.
    MessageRecorder boxes(IDNO);
    source_->ShowMessageBox = true;
    writeFile(source_->FileName, "-- before\r\n");
    source_->Mode = DataSourceEx::mdAppend;
    scriptOut().AddCommit = true;
    EXPECT_EQ(source_->SaveToScript(), 4);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("4件 ファイル に出力しました。"));
    const QStringList lines = scriptLines();
    EXPECT_EQ(lines.first(), QStringLiteral("-- before"));
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QStringList{QStringLiteral("COMMIT"), QStringLiteral("/"), QString()}));
    EXPECT_FALSE(QFile::exists(source_->FileName + QStringLiteral(".~1~")));

    // Copy mode asks, with its own caption, and No refuses.
    source_->Mode = DataSourceEx::mdCopy;
    source_->MakeBuckup = false;
    // A refusal returns -1, which keeps it apart from the 0 of a data set without records. The
    // file must still begin with its old line afterwards.
    EXPECT_EQ(source_->SaveToScript(), -1);
    EXPECT_EQ(boxes.shown.last().caption, QStringLiteral("スクリプト・データの出力"));
    EXPECT_EQ(scriptLines().first(), QStringLiteral("-- before"));
}

TEST_F(InsertScriptTest, EmptyDataSetWritesOnlyTheOptionalLines)
{
    auto q = open(QStringLiteral("SELECT ID FROM OUTFIX WHERE ID < 0"));
    source_->SetDataSet(q.get());
    scriptOut().AddDefOff = true;
    scriptOut().AddCommit = true;
    // Having no records is not a failure: the file is still written and the count is 0. SET DEFINE
    // OFF is followed by an empty line instead of a slash, while COMMIT takes a slash as an INSERT
    // does.
    EXPECT_EQ(source_->SaveToScript(), 0);
    EXPECT_EQ(scriptLines(), (QStringList{QStringLiteral("SET DEFINE OFF"), QString(),
                                          QStringLiteral("COMMIT"), QStringLiteral("/"), QString()}));
}

TEST_F(InsertScriptTest, BlobAndRawColumnsKeepTheirPlaceAndTheScriptRuns)
{
    execQuietly(db_, QStringLiteral("DROP TABLE INSBLOB"));
    exec(db_,
         QStringLiteral("CREATE TABLE INSBLOB (ID NUMBER(5), B BLOB, NAME VARCHAR2(40), R RAW(8), D DATE)"));
    exec(db_, QStringLiteral("INSERT INTO INSBLOB VALUES (1, HEXTORAW('0102'), 'O''Neil', HEXTORAW('FF'), "
                             "TO_DATE('2020/01/31', 'YYYY/MM/DD'))"));
    exec(db_, QStringLiteral("INSERT INTO INSBLOB VALUES (2, NULL, '日本語', NULL, NULL)"));
    // Committed here so that the Rollback at the end undoes just the DELETE and the replayed
    // INSERTs. That works because the script has no COMMIT unless AddCommit is set.
    db_->Commit();
    auto q = open(QStringLiteral("SELECT * FROM INSBLOB ORDER BY ID"));
    source_->SetDataSet(q.get());
    scriptOut().ObjectName = QStringLiteral("INSBLOB");
    ASSERT_EQ(source_->SaveToScript(), 2);
    EXPECT_EQ(scriptLines().at(0), QStringLiteral("-- 値を書けない列は null で出力しています: B, R"));
    // The INSERT has no column list, so values are matched by position. Leaving B out would shift
    // the later values by one column; null holds its place.
    EXPECT_EQ(scriptLines().at(1),
              QStringLiteral("INSERT INTO SYSTEM.INSBLOB values(1,null,'O''Neil',null,to_date('2020/01/31', "
                             "'yyyy/mm/dd'))"));

    // The script puts the rows back, each value in its own column.
    q->Close();
    exec(db_, QStringLiteral("DELETE FROM INSBLOB"));
    runScript(source_->FileName);
    auto back = open(QStringLiteral("SELECT ID, NAME, TO_CHAR(D, 'YYYY/MM/DD') D FROM INSBLOB ORDER BY ID"));
    ASSERT_EQ(back->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(back->FieldByName(QStringLiteral("D"))->AsString(), QStringLiteral("2020/01/31"));
    back->Next();
    EXPECT_EQ(back->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("日本語"));
    EXPECT_TRUE(back->FieldByName(QStringLiteral("D"))->IsNull());
    db_->Rollback();
}

TEST_F(InsertScriptTest, EveryColumnTypeRoundTripsThroughTheScript)
{
    execQuietly(db_, QStringLiteral("DROP TABLE INSALL"));
    exec(db_,
         QStringLiteral("CREATE TABLE INSALL (ID NUMBER(5), N NUMBER(12,3), I INTEGER, F FLOAT, "
                        "BF BINARY_FLOAT, BD BINARY_DOUBLE, V VARCHAR2(20), NV NVARCHAR2(10), C CHAR(3), "
                        "NC NCHAR(4), D DATE, TS TIMESTAMP, TSL TIMESTAMP WITH LOCAL TIME ZONE, "
                        "TSZ TIMESTAMP WITH TIME ZONE, L LONG, CL CLOB, B BLOB, R RAW(4))"));
    // SYSTIMESTAMP gives a different value on each run, so the test cannot rely on fixed strings;
    // it compares the texts read before the script with those read after.
    exec(db_,
         QStringLiteral("INSERT INTO INSALL VALUES (1, 12345.678, -42, 1.5, 0.5, 2.25, 'O''Neil', "
                        "'日本語', 'ABC', 'AB', TO_DATE('2020/01/31 10:20:30', 'YYYY/MM/DD HH24:MI:SS'), "
                        "TO_TIMESTAMP('2021/02/03 04:05:06.123456', 'YYYY/MM/DD HH24:MI:SS.FF6'), "
                        "TO_TIMESTAMP('2021/02/03 04:05:06.5', 'YYYY/MM/DD HH24:MI:SS.FF'), "
                        "SYSTIMESTAMP, 'long text', 'clob text', HEXTORAW('01'), HEXTORAW('FF'))"));
    exec(db_, QStringLiteral("INSERT INTO INSALL (ID) VALUES (2)"));
    db_->Commit();
    auto q = open(QStringLiteral("SELECT * FROM INSALL ORDER BY ID"));
    // The values as the data set shows them, per row.
    auto texts = [](TOCIQuery& data) {
        QList<QStringList> rows;
        for (data.First(); !data.Eof(); data.Next()) {
            QStringList row;
            // Null gets a word of its own, so that it cannot be taken for an empty text.
            for (int i = 0; i < data.FieldCount(); ++i)
                row << (data.Fields(i)->IsNull() ? QStringLiteral("<null>") : data.Fields(i)->AsString());
            rows << row;
        }
        return rows;
    };
    const QList<QStringList> before = texts(*q);
    source_->SetDataSet(q.get());
    scriptOut().ObjectName = QStringLiteral("INSALL");
    ASSERT_EQ(source_->SaveToScript(), 2);
    const QStringList lines = scriptLines();
    EXPECT_EQ(lines.first(), QStringLiteral("-- 値を書けない列は null で出力しています: CL, B, R"));
    const QString script = lines.join(u'\n');
    // The search text stops after AB because NCHAR(4) pads the value to four characters, so blanks
    // come before the closing quote.
    EXPECT_TRUE(script.contains(QStringLiteral("'ABC','AB"))) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("to_timestamp('"))) << script.toStdString();

    q->Close();
    exec(db_, QStringLiteral("DELETE FROM INSALL"));
    runScript(source_->FileName);
    q->Open();
    const QList<QStringList> after = texts(*q);
    ASSERT_EQ(after.size(), 2);
    for (int i = 0; i < q->FieldCount(); ++i) {
        const QString name = q->Fields(i)->FieldName();
        // These are the columns the script's first line names, and they come back null in row 1.
        // The LONG column L is not among them and must return its text.
        const bool nulled =
            name == QLatin1String("CL") || name == QLatin1String("B") || name == QLatin1String("R");
        EXPECT_EQ(after[0][i], nulled ? QStringLiteral("<null>") : before[0][i]) << name.toStdString();
        EXPECT_EQ(after[1][i], before[1][i]) << name.toStdString();
    }
    db_->Rollback();
}
