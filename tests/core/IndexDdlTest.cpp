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

// Creates one table with a unique, a plain, a function-based and a bitmap index, and compares the
// script read back for each with expected text. Further tests drop an index or a cluster, run its
// script and read it again, which must give the same lines. The output settings are global, so
// each test sets the ones it depends on and TearDown restores them. Most of the work needs the
// live session that the base fixture opens.
class IndexDdlServer : public ReadersFixture {
protected:
    void SetUp() override
    {
        ReadersFixture::SetUp();
        // The order here is fixed: TearDown puts the three values back by position.
        saved_ = {OptPict, OptExtent, OptUsesNamingRule};
        savedSchema_ = OptOutputSchema;
        // With this value the scripts name the index and table without an owner, which the
        // expected texts rely on.
        OptOutputSchema = 2;
        OptUsesNamingRule = true;
        // The base SetUp has to run before this, as the statements need its session. "Emp_No" is
        // in mixed case and must keep its quotes, while DEPT can be written without them.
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
        // GetIndexDdl appends to the list it is given, so each call starts from an empty one.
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
    // With both options off, the script is the CREATE statement from SetUp again, followed by a
    // line with only a slash.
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
    // The file ends with a line break, so the split leaves an empty last item: "a\nb\n" gives "a",
    // "b" and "". Without that final break, this would drop a real line.
    expected.removeLast();
    EXPECT_EQ(indexScript(QStringLiteral("UX_IDX_DDL")), expected);
}

TEST_F(IndexDdlServer, ScriptsRunBack)
{
    for (bool attributes : {true, false}) {
        OptPict = OptExtent = attributes;
        for (const char* name : {"UX_IDX_DDL", "IX_IDX_DDL", "FX_IDX_DDL", "BX_IDX_DDL"}) {
            const QString index = QString::fromUtf8(name);
            // The script is read from the server's own definition of the index, so it must be
            // taken before the drop.
            const QStringList first = indexScript(index);
            sql(QStringLiteral("DROP INDEX ") + index);
            TScriptStatementList statements;
            ASSERT_TRUE(ExecuteScript(first, QStringLiteral("DDL"), 2, statements))
                << EventLogLines.join(u'\n').toStdString();
            // Comparing the second reading with the first shows that running the script lost or
            // changed nothing, with the attributes written and without them.
            EXPECT_LINES(indexScript(index), first);
        }
    }
}

TEST_F(IndexDdlServer, FailedReadAppendsNothing)
{
    // Ending the session makes the read fail on the server side. The list must then hold just what
    // the caller had put in, with no partial script.
    killOwnSession();
    QStringList lines{QStringLiteral("kept")};
    GetIndexDdl(owner(), QStringLiteral("IX_IDX_DDL"), lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
    // value(0) gives an empty string when nothing was logged, so a missing log entry fails the
    // comparison and does not stop the run.
    EXPECT_EQ(eventTags().value(0), QStringLiteral("ｲﾝﾃﾞｯｸｽ定義情報取得(SELECT)"));
}

TEST_F(IndexDdlServer, ClusterScriptsRunBack)
{
    // An earlier run that stopped halfway may have left these clusters behind. On a clean schema
    // they do not exist, so the drops go through tryExec.
    for (const char* drop : {"DROP CLUSTER C_IDX_DDL INCLUDING TABLES", "DROP CLUSTER H_IDX_DDL"})
        tryExec(QString::fromUtf8(drop));
    sql(QStringLiteral("CREATE CLUSTER C_IDX_DDL (DEPTNO NUMBER(2), CODE VARCHAR2(10)) SIZE 2K PCTFREE 20 "
                       "INITRANS 3 TABLESPACE SYSAUX STORAGE (INITIAL 128K NEXT 256K) CACHE"));
    sql(QStringLiteral("CREATE INDEX CX_IDX_DDL ON CLUSTER C_IDX_DDL"));
    // D and C are matched to the cluster columns DEPTNO and CODE by position, so their types have
    // to agree.
    sql(QStringLiteral(
        "CREATE TABLE T_CLU_DDL (D NUMBER(2), C VARCHAR2(10), V NUMBER) CLUSTER C_IDX_DDL (D, C)"));
    sql(QStringLiteral("CREATE CLUSTER H_IDX_DDL (ID NUMBER) SIZE 512 HASHKEYS 1000"));
    OptPict = OptExtent = true;
    auto clusterScript = [&](const QString& name) {
        QStringList lines;
        GetClusterDdl(owner(), name, lines);
        return lines;
    };
    const QStringList indexed = clusterScript(QStringLiteral("C_IDX_DDL"));
    // MAXTRANS, MINEXTENTS and the other values absent from the CREATE statement are those the
    // server filled in. A server with other defaults would give another text.
    EXPECT_LINES(
        indexed,
        (QStringList{"CREATE CLUSTER \"C_IDX_DDL\"", "(", "    DEPTNO  NUMBER(2),", "    CODE  VARCHAR2(10)",
                     ")", "INDEX", "SIZE 2K", "PCTFREE 20", "INITRANS 3", "MAXTRANS 255", "TABLESPACE SYSAUX",
                     "STORAGE(INITIAL 128K NEXT 256K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 "
                     "FREELIST GROUPS 1 BUFFER_POOL DEFAULT)",
                     "CACHE", "/"}));
    const QStringList hashed = clusterScript(QStringLiteral("H_IDX_DDL"));
    EXPECT_TRUE(hashed.contains(QStringLiteral("HASHKEYS 1000"))) << hashed.join(u'\n').toStdString();
    EXPECT_TRUE(hashed.contains(QStringLiteral("SIZE 512"))) << hashed.join(u'\n').toStdString();
    // dropped with their tables and run back: the same scripts
    sql(QStringLiteral("DROP CLUSTER C_IDX_DDL INCLUDING TABLES"));
    sql(QStringLiteral("DROP CLUSTER H_IDX_DDL"));
    for (const QStringList& script : {indexed, hashed}) {
        TScriptStatementList statements;
        ASSERT_TRUE(ExecuteScript(script, QStringLiteral("DDL"), 2, statements))
            << EventLogLines.join(u'\n').toStdString();
    }
    EXPECT_LINES(clusterScript(QStringLiteral("C_IDX_DDL")), indexed);
    EXPECT_LINES(clusterScript(QStringLiteral("H_IDX_DDL")), hashed);
    // The scripts recreate the clusters without the table, so a plain drop is enough here. These
    // clusters are not in the list given to remake, and the test has to remove them itself.
    sql(QStringLiteral("DROP CLUSTER C_IDX_DDL"));
    sql(QStringLiteral("DROP CLUSTER H_IDX_DDL"));
}
