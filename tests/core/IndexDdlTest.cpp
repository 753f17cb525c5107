// The CREATE INDEX script of each kind of index, against hand-written expected text,
// and scripts that run back to the same index.
#include "ReadersFixture.h"
#include "ScriptPrint.h"

#include "core/IndexDdl.h"
#include "core/ScriptSplitter.h"
#include "core/SettingsOutput.h"
#include "core/StatementExec.h"

#include <QFile>

using namespace zelvar::test;

class IndexDdlServer : public ReadersFixture {
protected:
    void SetUp() override
    {
        ReadersFixture::SetUp();
        saved_ = {OptPict, OptExtent, OptUsesNamingRule};
        savedSchema_ = OptOutputSchema;
        OptOutputSchema = 2;
        OptUsesNamingRule = true;
        remake({QStringLiteral("T_IDX_DDL")},
               {QStringLiteral("CREATE TABLE T_IDX_DDL (\"Emp_No\" NUMBER, DEPT NUMBER, NAME VARCHAR2(20))"),
                QStringLiteral("CREATE UNIQUE INDEX \"UX_IDX_DDL\" ON \"T_IDX_DDL\"(\"Emp_No\", DEPT)"),
                QStringLiteral("CREATE INDEX \"IX_IDX_DDL\" ON \"T_IDX_DDL\"(NAME)"),
                QStringLiteral("CREATE INDEX \"FX_IDX_DDL\" ON \"T_IDX_DDL\"(UPPER(NAME))"),
                QStringLiteral("CREATE BITMAP INDEX \"BX_IDX_DDL\" ON \"T_IDX_DDL\"(DEPT)")});
    }
    void TearDown() override
    {
        OptPict = saved_[0];
        OptExtent = saved_[1];
        OptUsesNamingRule = saved_[2];
        OptOutputSchema = savedSchema_;
        ReadersFixture::TearDown();
    }
    QStringList indexScript(const QString& name)
    {
        QStringList lines;
        GetIndexDdl(owner(), name, lines);
        return lines;
    }

private:
    std::array<bool, 3> saved_{};
    int savedSchema_ = 0;
};

TEST_F(IndexDdlServer, KindWordAndColumns)
{
    OptPict = OptExtent = false;
    struct Case {
        const char* index;
        const char* first;
    };
    for (const Case& c :
         {Case{"UX_IDX_DDL", "CREATE UNIQUE INDEX \"UX_IDX_DDL\" ON \"T_IDX_DDL\"(\"Emp_No\", DEPT)"},
          Case{"IX_IDX_DDL", "CREATE INDEX \"IX_IDX_DDL\" ON \"T_IDX_DDL\"(NAME)"},
          Case{"FX_IDX_DDL", "CREATE INDEX \"FX_IDX_DDL\" ON \"T_IDX_DDL\"(UPPER(NAME))"},
          Case{"BX_IDX_DDL", "CREATE BITMAP INDEX \"BX_IDX_DDL\" ON \"T_IDX_DDL\"(DEPT)"}})
        EXPECT_LINES(indexScript(QString::fromUtf8(c.index)), (QStringList{QString::fromUtf8(c.first), "/"}));
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join(u'\n').toStdString();
}

TEST_F(IndexDdlServer, AttributesAndStorage)
{
    OptPict = OptExtent = true;
    QFile f(QStringLiteral(ZELVAR_TEST_DATA_DIR "/ddl/index_full.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList expected = QString::fromUtf8(f.readAll()).split(u'\n');
    expected.removeLast();
    EXPECT_EQ(indexScript(QStringLiteral("UX_IDX_DDL")), expected);
}

TEST_F(IndexDdlServer, ScriptsRunBack)
{
    for (bool attributes : {true, false}) {
        OptPict = OptExtent = attributes;
        for (const char* name : {"UX_IDX_DDL", "IX_IDX_DDL", "FX_IDX_DDL", "BX_IDX_DDL"}) {
            const QString index = QString::fromUtf8(name);
            const QStringList first = indexScript(index);
            sql(QStringLiteral("DROP INDEX ") + index);
            TScriptStatementList statements;
            ASSERT_TRUE(ExecuteScript(first, QStringLiteral("DDL"), 2, statements))
                << EventLogLines.join(u'\n').toStdString();
            EXPECT_LINES(indexScript(index), first);
        }
    }
}

TEST_F(IndexDdlServer, FailedReadAppendsNothing)
{
    killOwnSession();
    QStringList lines{QStringLiteral("kept")};
    GetIndexDdl(owner(), QStringLiteral("IX_IDX_DDL"), lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
    EXPECT_EQ(eventTags().value(0), QStringLiteral("ｲﾝﾃﾞｯｸｽ定義情報取得(SELECT)"));
}
