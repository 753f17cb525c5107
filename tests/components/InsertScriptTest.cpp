// INSERT scripts of the data source: values by class, the 80-byte wrap, table
// naming, append mode, columns the script cannot write, and the script run back
// against the embedded server.
#include "DataOutputFixture.h"

#include "components/InsertScript.h"

using namespace zelvar::test;
using namespace zelvar::platform;
using namespace zelvar::components;

namespace {

class InsertScriptTest : public DataOutputTest {
protected:
    void SetUp() override
    {
        DataOutputTest::SetUp();
        if (IsSkipped()) return;
        source_->FileName = dir_.file(QStringLiteral("data.sql"));
        scriptOut().OwnerName = QStringLiteral("SYSTEM");
        scriptOut().ObjectName = QStringLiteral("OUTFIX");
        scriptOut().FormatDate = QStringLiteral("yyyy/mm/dd");
    }
    DataSourceEx::TScriptOut& scriptOut() { return *source_->ScriptOut(); }
    QStringList scriptLines() { return textOf(source_->FileName).split(QStringLiteral("\r\n")); }

    // Runs every statement of the script (the lines before each "/").
    void runScript(const QString& path)
    {
        QStringList statement;
        for (const QString& line : textOf(path).split(QStringLiteral("\r\n"))) {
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
    EXPECT_EQ(lines[0], QStringLiteral("INSERT INTO OUTFIX values(1,'%1',").arg(wide)); // 92 bytes
    EXPECT_EQ(lines[1], QStringLiteral("'xyz','end')"));                                // not indented
    EXPECT_EQ(lines[2], QStringLiteral("/"));
}

TEST_F(InsertScriptTest, TableNameByOutputSchema)
{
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
    db_->Commit();
    auto q = open(QStringLiteral("SELECT * FROM INSBLOB ORDER BY ID"));
    source_->SetDataSet(q.get());
    scriptOut().ObjectName = QStringLiteral("INSBLOB");
    ASSERT_EQ(source_->SaveToScript(), 2);
    EXPECT_EQ(scriptLines().at(0),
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
